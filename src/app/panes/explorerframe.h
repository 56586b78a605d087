// The explorer pane in the main window's left panel: the list of open
// recordings over two blocks of clickable labels that repeat the File and
// View items of the main menu. The list plan, the label states and the
// entry geometry come from core (core/properties/explorerlist.h); this
// frame only shows them.
#pragma once

#include <QWidget>

#include <string>
#include <vector>

class QAction;
class QLabel;
class QListWidget;
class QMenu;

namespace vro::app {

class TButtonLabel;
struct TMainMenu;

class TExplorerFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kListHeadingText = 237; // Recordings

    TExplorerFrame(const TMainMenu& menu, QWidget* parent = nullptr);

    // The list from the open recordings' names (relative to the current
    // folder) and the active index; the labels from their menu items.
    void Refresh(const std::vector<std::string>& names, int activeIndex);
    void RefreshLabels();
    void ApplyTexts();

    QListWidget* ListBox() const { return listBox_; }
    TButtonLabel* Label(const QString& objectName) const;

signals:
    // A click or double click on an entry.
    void activate(int index);

private:
    struct TBound {
        TButtonLabel* label;
        QAction* action;
    };
    QWidget* MakeBlock(const QString& headingName, QLabel*& heading,
                       const std::vector<std::pair<const char*, QAction*>>& labels);

    const TMainMenu& menu_;
    QLabel* listTopLabel_ = nullptr;
    QListWidget* listBox_ = nullptr;
    QLabel* fileTopLabel_ = nullptr;
    QLabel* viewTopLabel_ = nullptr;
    QWidget* viewBlock_ = nullptr;
    std::vector<TBound> bound_;
};

} // namespace vro::app
