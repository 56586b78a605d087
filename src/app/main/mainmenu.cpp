/*
 * Turns one constant table into the window's menu bar, storing each created menu and action in a
 * TMainMenu through member pointers. The helper functions build the table entries, and wrappers
 * such as Checkable and Hidden set flags on a copy. BuildMainMenu walks the table in order up to
 * the End sentinel and keeps, for each depth, the last menu opened there, so an entry's parent is
 * the nearest preceding menu one level up. Each entry's built, checkable and hidden flags become
 * the action's initial enabled, checkable and visible state.
 */
#include "app/main/mainmenu.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QString>

namespace vro::app {

namespace {

using K = TMenuKind;
using M = TMainMenu;

// Fields that are not named keep the defaults of TMenuEntry.
constexpr TMenuEntry Menu(int depth, const char* name, QMenu* M::*menu)
{
    return {.depth = depth, .kind = K::Menu, .name = name, .menu = menu};
}

constexpr TMenuEntry Item(int depth, const char* name, QAction* M::*action)
{
    return {.depth = depth, .kind = K::Item, .name = name, .action = action};
}

// An entry whose function comes with later work: present, disabled.
constexpr TMenuEntry Later(int depth, const char* name, QAction* M::*action)
{
    // Clearing built makes BuildMainMenu create the action disabled.
    TMenuEntry e = Item(depth, name, action);
    e.built = false;
    return e;
}

// BuildMainMenu does not read the command name or the follows flag; they stay in the entry for
// readers of MainMenuEntries.
constexpr TMenuEntry Pane(int depth, const char* name, QAction* M::*action, const char* command, bool follows = false)
{
    TMenuEntry e = Item(depth, name, action);
    e.paneCommand = command;
    e.followsPaneCommand = follows;
    return e;
}

// Takes the entry by value and returns the changed copy, so wrappers nest, as in
// Hidden(Item(...)).
constexpr TMenuEntry Checkable(TMenuEntry e)
{
    e.checkable = true;
    return e;
}

constexpr TMenuEntry Hidden(TMenuEntry e)
{
    e.hidden = true;
    return e;
}

// When a member is given (mergeSeparator, recentSeparator), the separator's action is stored there
// so it can be shown or hidden later.
constexpr TMenuEntry Separator(int depth, const char* name, QAction* M::*action = nullptr)
{
    return {.depth = depth, .kind = K::Separator, .name = name, .action = action};
}

// Depth 1 with no member pointer: these land in whatever depth-0 menu precedes them, and
// BuildMainMenu collects them into recentFiles instead.
constexpr TMenuEntry Recent(const char* name) { return {.depth = 1, .kind = K::RecentFile, .name = name}; }

// Order is structure here: moving a line moves the entry under a different menu. Depth may not
// exceed 2, because the builder's stack has three slots.
const TMenuEntry kEntries[] = {
    Menu(0, "x05xFileMenuItem", &M::file),
    Item(1, "x06xOpenMenuItem", &M::open),
    Item(1, "x67xImportItem", &M::import),
    Separator(1, "FileSeparator1"),
    Item(1, "x07xSaveMenuItem", &M::save),
    Item(1, "x08xSaveAsMenuItem", &M::saveAs),
    Item(1, "x09xSaveAllMenuItem", &M::saveAll),
    Separator(1, "FileSeparator2"),
    Item(1, "x10xExportMenuItem", &M::exportOne),
    Item(1, "x68xExportAllMenuItem", &M::exportAll),
    Hidden(Item(1, "x69xMergeRecordingsItem", &M::merge)),
    Hidden(Separator(1, "MergeSeparator", &M::mergeSeparator)),
    Item(1, "x24xPrintMenuItem", &M::print),
    Separator(1, "FileSeparator3"),
    Item(1, "x11xCloseMenuItem", &M::close),
    Item(1, "x12xCloseAllMenuItem", &M::closeAll),
    Item(1, "x54xRecoverMenuItem", &M::recover),
    Separator(1, "RecentSeparator", &M::recentSeparator),
    Recent("RecentFile1Item"),
    Recent("RecentFile2Item"),
    Recent("RecentFile3Item"),
    Recent("RecentFile4Item"),
    Recent("RecentFile5Item"),
    Recent("RecentFile6Item"),
    Recent("RecentFile7Item"),
    Recent("RecentFile8Item"),
    Separator(1, "QuitSeparator"),
    Item(1, "x13xQuitMenuItem", &M::quit),

    Menu(0, "x14xViewMenuItem", &M::view),
    Checkable(Item(1, "x15xViewGraphicMenuItem", &M::viewGraphic)),
    Checkable(Item(1, "x16xViewTableMenuItem", &M::viewTable)),
    Checkable(Item(1, "x17xViewPropertiesMenuItem", &M::viewProperties)),
    Checkable(Item(1, "x18xViewDescriptionMenuItem", &M::viewDescription)),

    Menu(0, "x32xGraphicMenuItem", &M::graphic),
    Menu(1, "x1xGraphicViewItem", &M::graphicView),
    Pane(2, "x42xFullScaleMenuItem", &M::fullScale, "FullScaleLabel"),
    Pane(2, "x41xScaleMenuItem", &M::scale, "ScaleLabel"),
    Pane(2, "x50xScaleSettingsMenuItem", &M::scaleSettings, "ScaleSettingsLabel"),
    Pane(2, "x43xSettingsMenuItem", &M::graphSettings, "SettingsLabel"),
    Separator(2, "GraphicViewSeparator1"),
    Pane(2, "x37xMagniffierMenuItem", &M::magnifier, "MagnifierLabel"),
    Pane(2, "x38xInversMagnifierMenuItem", &M::inverseMagnifier, "InversMagnifierLabel"),
    Pane(2, "x39xHandMenuItem", &M::hand, "HandLabel"),
    Pane(2, "x40xNavigationMenuItem", &M::navigation, "NavigationLabel"),
    Separator(2, "GraphicViewSeparator2"),
    Pane(2, "x44xBackMenuItem", &M::back, "BackwardsLabel", true),
    Pane(2, "x45xForwardMenuItem", &M::forward, "ForwardLabel", true),
    Pane(2, "x25xSnapshotMenuItem", &M::snapshot, "SnapshotLabel"),
    Pane(2, "x26xSnapshotListMenuItem", &M::snapshotList, "SnapshotListLabel", true),
    Menu(1, "x2xGraphicEvaluateMenuItem", &M::graphicEvaluate),
    Pane(2, "x34xRulerMenuItem", &M::ruler, "RulerLabel"),
    Pane(2, "x35xCaliperMenuItem", &M::caliper, "CaliperLabel"),
    Pane(2, "x36xTrackerMenuItem", &M::tracker, "TrackerLabel"),
    Pane(2, "x66xDeltaTrackerItem", &M::deltaTracker, "DeltaTrackerLabel"),
    Item(2, "x29xSpectrumMenuItem", &M::spectrum),
    Menu(1, "x3xGraphicMiscMenuItem", &M::graphicMisc),
    Pane(2, "x46xRemarkMenuItem", &M::remark, "RemarkLabel"),
    Pane(2, "x47xRemarkListMenuItem", &M::remarkList, "RemarkListLabel", true),
    Pane(2, "x31xTakePictureMenuItem", &M::takePicture, "TakePictureLabel"),
    Item(2, "x58xReferenceMenuItem", &M::reference),

    Menu(0, "x49xEditMenuItem", &M::edit),
    Item(1, "x28xExtractRecordingMenuItem", &M::extract),
    Item(1, "x27xCurvesOverlayMenuItem", &M::curvesOverlay),
    Item(1, "x55xTimeShiftMenuItem", &M::timeShift),
    Separator(1, "EditSeparator1"),
    Item(1, "x51xCalcNewChannelFormelMenuItem", &M::calcFormula),
    Item(1, "x52xCalcNewChannelFilterMenuItem", &M::calcFilter),
    Item(1, "x53xDeleteChannelMenuItem", &M::deleteChannel),

    Menu(0, "x60xDeviceMenuItem", &M::device),
    Item(1, "x59xConnectionMenuItem", &M::connection),
    Item(1, "x56xQvDeviceMenuItem", &M::deviceWindow),

    Menu(0, "x20xExtrasMenuItem", &M::extras),
    Item(1, "x21xOptionsMenuItem", &M::options),
    Item(1, "x61xResetToStandart", &M::resetOptions),

    Menu(0, "x22xHelpMenuItem", &M::help),
    Item(1, "x19xGuideMenuItem", &M::guide),
    Item(1, "x23xAboutMenuItem", &M::about),

    {.depth = 0, .kind = K::End, .name = ""},
};

} // namespace

// Callers must stop at the entry whose kind is End.
const TMenuEntry* MainMenuEntries() { return kEntries; }

TMainMenu BuildMainMenu(QMainWindow* window)
{
    TMainMenu m;
    m.bar = window->menuBar();
    m.bar->setObjectName(QStringLiteral("MainMenu"));
    // stack[d] is the menu last opened at depth d. For example, FullScale at depth 2 goes into
    // stack[1], which holds graphicView at that point.
    QMenu* stack[3] = {nullptr, nullptr, nullptr};
    // The Recent entries fill recentFiles in table order, so RecentFile1Item goes to slot 0 and
    // RecentFile8Item to slot 7.
    std::size_t recent = 0;
    for (const TMenuEntry* e = kEntries; e->kind != TMenuKind::End; ++e) {
        const QString name = QString::fromLatin1(e->name);
        QAction* action = nullptr;
        switch (e->kind) {
        case TMenuKind::Menu: {
            // Top-level menus are parented to the bar and submenus to their enclosing menu, so Qt
            // deletes each menu with its parent.
            QWidget* parent = e->depth == 0 ? static_cast<QWidget*>(m.bar) : stack[e->depth - 1];
            auto* menu = new QMenu(name, parent);
            menu->setObjectName(name);
            if (e->depth == 0)
                m.bar->addMenu(menu);
            else
                stack[e->depth - 1]->addMenu(menu);
            stack[e->depth] = menu;
            m.*(e->menu) = menu;
            break;
        }
        case TMenuKind::Item:
        case TMenuKind::RecentFile:
            // Items and recent-file actions are parented to the window, not to the menu that lists
            // them.
            action = new QAction(name, window);
            stack[e->depth - 1]->addAction(action);
            if (e->kind == TMenuKind::RecentFile) {
                m.recentFiles.at(recent++) = action;
                // Recent actions start hidden until a file is assigned to them.
                action->setVisible(false);
            }
            break;
        // The separator action from addSeparator then gets the same name and flag handling as an
        // item.
        case TMenuKind::Separator: action = stack[e->depth - 1]->addSeparator(); break;
        case TMenuKind::End: break;
        }
        // Menus produce no action, so a menu never receives the enabled, checkable or hidden
        // settings below.
        if (!action)
            continue;
        action->setObjectName(name);
        if (e->action)
            m.*(e->action) = action;
        // Only Later clears built, and its action starts disabled. Separators keep the default
        // built value.
        action->setEnabled(e->built);
        action->setCheckable(e->checkable);
        // This only hides; an entry without the hidden flag keeps Qt's default visibility.
        if (e->hidden)
            action->setVisible(false);
    }
    return m;
}

} // namespace vro::app
