// The language dialog of the very first start: the trilingual prompt and
// three language buttons; a choice shows its welcome line and message in
// that language and the OK label. OK gives true, any other way of closing
// false (the program then ends without writing its configuration).
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QRadioButton;

namespace vro::app {

class TButtonLabel;

class TFirstRunForm : public QDialog {
    Q_OBJECT
public:
    explicit TFirstRunForm(QWidget* parent = nullptr);

    // The chosen code ("en", "de", "fr"); empty before a choice.
    QString Code() const { return code_; }
    // Called with each choice, so that the configuration takes it at once.
    std::function<void(const QString&)> onChoose;
    // Runs the dialog: true with OK.
    bool Run();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Choose(const QString& code);

    QString code_;
    QLabel* topLabel_ = nullptr;
    QLabel* messageLabel_ = nullptr;
    TButtonLabel* ok_ = nullptr;
};

} // namespace vro::app
