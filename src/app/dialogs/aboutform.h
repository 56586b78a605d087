// The about box: program name, version, a legal notice and the link to the
// project's web address. OK, Enter and Escape close it.
#pragma once

#include <QDialog>

namespace vro::app {

class TButtonLabel;

// The project's web address, in this one place.
inline constexpr const char* kProjectAddress = "https://vrowin.example.org/";
// The version the build carries (the project's version in CMake).
QString ProgramVersion();

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTitleText = 291; // About

    explicit TAboutForm(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace vro::app
