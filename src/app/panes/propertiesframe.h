// The properties pane: the active recording's sheet (core's
// BuildPropertySheet) painted on "PaintBox1" inside the scroll area
// "ScrollBox", under a top label with the recording's file name.
#pragma once

#include "core/properties/propertysheet.h"

#include <QWidget>

class QLabel;
class QScrollArea;

namespace vro {
class TRecording;
}

namespace vro::app {

class TPropertiesFrame;

class TPropertiesPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPropertiesPaintBox(TPropertiesFrame& frame, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TPropertiesFrame& frame_;
};

class TPropertiesFrame : public QWidget {
    Q_OBJECT
public:
    explicit TPropertiesFrame(QWidget* parent = nullptr);

    // Stores the recording; without one the pane hides.
    void SetRecording(vro::TRecording* recording);
    // Visible when asked and a recording is set.
    void SetShown(bool flag);
    void ApplyTexts();

    vro::TRecording* Recording() const { return recording_; }
    const vro::TPropertySheet& Sheet() const { return sheet_; }
    // The sheet as lines (heading; label, tab, value), for tests and checks.
    QString SheetText() const;
    QLabel* TopLabel() const { return topLabel_; }
    QWidget* PaintBox() const { return paintBox_; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void Rebuild();
    void FitPaintBox();

    vro::TRecording* recording_ = nullptr;
    vro::TPropertySheet sheet_;
    QLabel* topLabel_;
    QScrollArea* scrollBox_;
    TPropertiesPaintBox* paintBox_;
};

} // namespace vro::app
