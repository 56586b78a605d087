/*
 * The about box, built on the shared dialog frame: the program name and version in bold, a fixed
 * notice, an underlined link label that opens the project address in the default browser, and an
 * OK label that accepts the dialog.
 */
#include "app/dialogs/aboutform.h"

#include "app/look/apptext.h"
#include "app/look/buttonlabel.h"
#include "app/look/windowlayout.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QUrl>

#ifndef VRO_VERSION
// Used when the build defines no version of its own.
#define VRO_VERSION "0.0.0"
#endif

namespace vro::app {

QString ProgramVersion() { return QStringLiteral(VRO_VERSION); }

namespace {
// Creates a label with its object name and text, in bold at the given point size.
QLabel* BoldLabel(const QString& name, const QString& text, int points, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSize(points);
    l->setFont(f);
    return l;
}
} // namespace

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TAboutForm"));
    TDialogFrame f = BuildDialogFrame(this, {});
    setWindowTitle(Txt(kTitleText) + QLatin1Char(' ') + ApplicationTitle());
    auto* layout = new QVBoxLayout(f.main);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    layout->addWidget(BoldLabel(QStringLiteral("NameLabel"), ApplicationTitle(), 20, f.main));
    layout->addWidget(
        BoldLabel(QStringLiteral("VersionLabel"), QStringLiteral("Version ") + ProgramVersion(), 12, f.main));
    auto* legal = new QLabel(QStringLiteral("Companion program of the VRO 8000 measurement recorder.\n"
                                            "Provided as is, without any warranty."),
                             f.main);
    legal->setObjectName(QStringLiteral("LegalLabel"));
    layout->addWidget(legal);
    // A button label made to look like a link: underlined, blue window text and a pointing-hand
    // cursor.
    auto* link = new TButtonLabel(QStringLiteral("LinkLabel"), f.main);
    link->setText(QString::fromLatin1(kProjectAddress));
    QFont lf = link->font();
    lf.setUnderline(true);
    link->setFont(lf);
    QPalette pal = link->palette();
    pal.setColor(QPalette::WindowText, Qt::blue);
    link->setPalette(pal);
    link->setCursor(Qt::PointingHandCursor);
    link->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(link, &TButtonLabel::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kProjectAddress))); });
    layout->addWidget(link);
    layout->addStretch(1);
    auto* ok = AddBottomButton(f, QStringLiteral("OkLabel"));
    connect(ok, &TButtonLabel::clicked, this, &QDialog::accept);
    resize(420, 240);
}

void TAboutForm::keyPressEvent(QKeyEvent* event)
{
    // Escape is caught here along with Return and Enter, so every key that closes the box accepts
    // it, whereas QDialog would reject on Escape.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace vro::app
