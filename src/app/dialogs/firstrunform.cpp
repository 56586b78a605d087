/*
 * The first-start language dialog. It shows a prompt and one radio button per language. A choice
 * stores the language code, replaces the top line and the message with texts in that language,
 * tells onChoose, and only then reveals the OK label. Run is true only when OK accepted after a
 * choice; Escape or closing the window rejects.
 */
#include "app/dialogs/firstrunform.h"

#include "app/look/apptext.h"
#include "app/look/buttonlabel.h"
#include "app/look/windowlayout.h"
#include "core/config/optionssettings.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>

namespace vro::app {

TFirstRunForm::TFirstRunForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFirstRunForm"));
    // The frame's top label shows the application title until a language is chosen.
    TDialogFrame f = BuildDialogFrame(this, ApplicationTitle());
    setWindowTitle(ApplicationTitle());
    topLabel_ = f.topLabel;
    auto* layout = new QVBoxLayout(f.main);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);
    messageLabel_ = new QLabel(QString::fromStdString(vro::FirstRunPrompt()), f.main);
    messageLabel_->setObjectName(QStringLiteral("MessageLabel"));
    messageLabel_->setTextFormat(Qt::PlainText);
    // Keeps room for eight text lines whatever the message is.
    messageLabel_->setMinimumHeight(messageLabel_->fontMetrics().lineSpacing() * 8);
    messageLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(messageLabel_, 1);
    const struct {
        const char* name;
        const char* caption;
        const char* code;
    } buttons[] = {{"EnglishRadioButton", "English", "en"},
                   {"GermanRadioButton", "Deutsch", "de"},
                   {"FrenchRadioButton",
                    "Fran\xC3\xA7"
                    "ais",
                    "fr"}};
    for (const auto& b : buttons) {
        // The captions are read as UTF-8.
        auto* radio = new QRadioButton(QString::fromUtf8(b.caption), f.main);
        radio->setObjectName(QString::fromLatin1(b.name));
        // The code is copied into the handler, so each button passes its own code.
        const QString code = QString::fromLatin1(b.code);
        connect(radio, &QRadioButton::clicked, this, [this, code] { Choose(code); });
        layout->addWidget(radio);
    }
    // The OK label sits at the bottom panel's right end, 8 pixels from the
    // edge and 4 from the top, once a language was chosen.
    f.bottomLayout->setContentsMargins(4, 4, 8, 2);
    ok_ = AddBottomButton(f, QStringLiteral("OkLabel"));
    // OK stays hidden until Choose shows it, so the dialog cannot be accepted before a choice.
    ok_->hide();
    connect(ok_, &TButtonLabel::clicked, this, &QDialog::accept);
    resize(440, 380);
}

void TFirstRunForm::Choose(const QString& code)
{
    code_ = code;
    // The texts are looked up for the chosen code with the application title; choosing again
    // replaces the code and both texts.
    const vro::TFirstRunTexts t = vro::FirstRunTextsFor(code.toStdString(), ApplicationTitle().toStdString());
    topLabel_->setText(QString::fromStdString(t.Welcome));
    messageLabel_->setText(QString::fromStdString(t.Message));
    if (onChoose)
        onChoose(code);
    ok_->show();
}

// Both conditions are needed: accepted alone is not enough without a code, and Escape or closing
// the window gives a rejected result.
bool TFirstRunForm::Run() { return exec() == QDialog::Accepted && !code_.isEmpty(); }

void TFirstRunForm::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter are swallowed before a choice, while Escape still reaches QDialog and
    // rejects.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Nothing to confirm before a choice.
        if (!ok_->isHidden())
            accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace vro::app
