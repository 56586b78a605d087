/*
 * Builds the frame shared by the setup editors and the row tools its subclasses use. The
 * constructor lays out a bold title, a main panel whose grid holds caption/field rows, and a
 * bottom panel whose OK and Cancel labels call the virtual OnOk and OnCancel. AddRowWidget records
 * each row in rows_. ShowRows, PlaceRows, RowShown and Field then find rows by the field's object
 * name. Mark and ClearMarks colour the edit fields around a validation. Fill and Take move a
 * choice into a combo box and back. Guarded wraps device calls so that an exception becomes a
 * report and a false result.
 */
#include "app/setup/editorframe.h"

#include "app/dialogs/messagedialog.h"
#include "app/look/apptext.h"
#include "app/look/buttonlabel.h"
#include "app/look/captions.h"
#include "app/look/fieldcheck.h"
#include "device/setup/vro8setup.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace vro::app {

TVroEditorFrame::TVroEditorFrame(const QString& objectName, int textBase, vro::TVro8Setup& setup, QWidget* parent)
    : QFrame(parent), setup_(setup), base_(textBase)
{
    setObjectName(objectName);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    MarkCaptionFrame(this);
    auto* outer = new QVBoxLayout(this);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("x0xTitleLabel"));
    QFont f = title_->font();
    f.setBold(true);
    // Scales the inherited size, so the title follows the style's base font; for example, 10 pt
    // becomes 12 pt.
    f.setPointSizeF(f.pointSizeF() * 1.2);
    title_->setFont(f);
    outer->addWidget(title_);
    auto* main = new QWidget(this);
    main->setObjectName(QStringLiteral("MainPanel"));
    mainLayout_ = new QVBoxLayout(main);
    mainLayout_->setContentsMargins(0, 0, 0, 0);
    rowsPanel_ = new QWidget(main);
    grid_ = new QGridLayout(rowsPanel_);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setVerticalSpacing(4);
    // Column 1 holds the fields and takes all the spare width; the captions in column 0 keep their
    // natural width.
    grid_->setColumnStretch(1, 1);
    mainLayout_->addWidget(rowsPanel_);
    // Stretch factor 1 gives the main panel the height that the title and the bottom panel don't
    // use.
    outer->addWidget(main, 1);
    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("BottomPanel"));
    auto* bl = new QHBoxLayout(bottom);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addStretch(1);
    ok_ = new TButtonLabel(QStringLiteral("OkLabel"), bottom);
    cancel_ = new TButtonLabel(QStringLiteral("CancelLabel"), bottom);
    StyleButtonLabel(ok_);
    StyleButtonLabel(cancel_);
    bl->addWidget(ok_);
    bl->addWidget(cancel_);
    outer->addWidget(bottom);
    // The lambdas call the virtual handlers, so the subclass's OnOk and OnCancel run.
    connect(ok_, &TButtonLabel::clicked, this, [this] { OnOk(); });
    connect(cancel_, &TButtonLabel::clicked, this, [this] { OnCancel(); });
    // 684: The action selected cannot be carried out due...; 696: Device error
    ReportDeviceError = [this](const std::string&) { MessageBox(Txt(684), Txt(696), MB_ICONERROR); };
}

void TVroEditorFrame::ApplyCaptions() { ApplyQtCaptions(this, base_); }

void TVroEditorFrame::AddRowWidget(const QString& captionName, QWidget* field)
{
    // The caption gets only its object name here; the subclasses call ApplyCaptions after adding
    // all their rows.
    auto* caption = new QLabel(rowsPanel_);
    caption->setObjectName(captionName);
    field->setParent(rowsPanel_);
    // The row index is the count before the push, so rows fill the grid top to bottom in the order
    // they are added.
    const int row = static_cast<int>(rows_.size());
    grid_->addWidget(caption, row, 0);
    grid_->addWidget(field, row, 1);
    rows_.push_back({caption, field});
}

QComboBox* TVroEditorFrame::AddCombo(const QString& captionName, const QString& name)
{
    auto* box = new QComboBox;
    box->setObjectName(name);
    return AddRow(captionName, box);
}

QLineEdit* TVroEditorFrame::AddEdit(const QString& captionName, const QString& name)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    return AddRow(captionName, edit);
}

void TVroEditorFrame::ShowRows(const std::vector<std::string>& names)
{
    for (const TRowWidgets& r : rows_) {
        const std::string n = r.field->objectName().toStdString();
        // Rows are matched by the field's object name. A name no row carries is ignored, and every
        // row's visibility is set on each call.
        const bool shown = std::find(names.begin(), names.end(), n) != names.end();
        r.caption->setVisible(shown);
        r.field->setVisible(shown);
    }
}

void TVroEditorFrame::PlaceRows(const std::vector<std::string>& names)
{
    // Named rows come first in the order of `names`, then the remaining rows in their added order.
    // For example, rows A, B, C with names {C, A} give C, A, B.
    std::vector<const TRowWidgets*> order;
    for (const std::string& n : names)
        for (const TRowWidgets& r : rows_)
            if (r.field->objectName().toStdString() == n)
                order.push_back(&r);
    for (const TRowWidgets& r : rows_)
        if (std::find(order.begin(), order.end(), &r) == order.end())
            order.push_back(&r);
    // Every widget leaves the grid before any is added again, so no cell ends up holding two
    // widgets.
    for (const TRowWidgets& r : rows_) {
        grid_->removeWidget(r.caption);
        grid_->removeWidget(r.field);
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        grid_->addWidget(order[i]->caption, static_cast<int>(i), 0);
        grid_->addWidget(order[i]->field, static_cast<int>(i), 1);
        if (i > 0) // the Tab key follows the rows
            setTabOrder(order[i - 1]->field, order[i]->field);
    }
    // Visibility is set after placement, so the unnamed rows at the bottom end up hidden.
    ShowRows(names);
}

void TVroEditorFrame::ShowAllRows()
{
    for (const TRowWidgets& r : rows_) {
        r.caption->setVisible(true);
        r.field->setVisible(true);
    }
}

bool TVroEditorFrame::RowShown(const QString& name) const
{
    for (const TRowWidgets& r : rows_)
        if (r.field->objectName() == name)
            return !r.field->isHidden();
    // A name that no row carries counts as not shown.
    return false;
}

// Searches all descendants, so it also finds widgets outside the rows panel, such as a subclass's
// list controls.
QWidget* TVroEditorFrame::Field(const QString& name) const { return findChild<QWidget*>(name); }

bool TVroEditorFrame::Mark(const vro::TVro8EditResult& result)
{
    // An empty result means the editor accepted the input.
    if (!result)
        return true;
    QWidget* f = Field(QString::fromStdString(result->Field));
    if (f)
        CheckField(f, QString::fromStdString(result->Message));
    else
        MessageBox(QString::fromStdString(result->Message), Txt(696), MB_ICONERROR); // 696: Device error
    return false;
}

void TVroEditorFrame::ClearMarks()
{
    for (QLineEdit* e : findChildren<QLineEdit*>())
        MarkFieldValid(e, true);
}

void TVroEditorFrame::Fill(QComboBox* box, const vro::TVro8Choice& choice)
{
    // Blocking signals keeps clearing and refilling from firing currentIndexChanged handlers. An
    // empty choice leaves no item selected (index -1).
    const QSignalBlocker block(box);
    box->clear();
    for (const std::string& e : choice.Entries)
        box->addItem(QString::fromStdString(e));
    box->setCurrentIndex(choice.Entries.empty() ? -1 : choice.Selected);
}

void TVroEditorFrame::Take(QComboBox* box, vro::TVro8Choice& choice) { choice.Select(box->currentIndex()); }

bool TVroEditorFrame::Guarded(const std::function<void()>& f)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        f();
        // The cursor is restored on both paths before any report, so a message box shows with the
        // normal cursor.
        QApplication::restoreOverrideCursor();
        return true;
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        if (ReportDeviceError)
            ReportDeviceError(e.what());
        return false;
    }
}

void TVroEditorFrame::Close()
{
    hide();
    emit closed();
}

} // namespace vro::app
