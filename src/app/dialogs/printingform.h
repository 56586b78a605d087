// The print dialog (File > Print...): output to a printer or a PDF file,
// the sections and monochrome. Its logic is core's (core/print/
// printinglogic.h): stored settings, enabling, preselection, checks, file
// name, footer and logo; the composer (core/print/recordingprinter.h) writes
// the document through the program's one engine and canvas
// (TPersistantPrinter).
//
// While the composer works the dialog stays responsive: each page lets the
// event loop run, and Escape or the cancel label stop at the next page (a
// PDF target is left as it was, a printer job is aborted) and enable the
// controls again. After a complete document the state label shows 342/344
// and the dialog closes with a positive result.
#pragma once

#include "core/print/printinglogic.h"
#include "core/print/recordingprinter.h"

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace vro {
class TApplicationConfig;
class TRecording;
namespace graph {
class TCommonView;
}
} // namespace vro

namespace vro::app {

class TButtonLabel;
class TRadioGroup;

class TPrintingForm : public QDialog, private vro::print::IPrintQuestions {
    Q_OBJECT
public:
    static constexpr int kTextBase = 583;

    // `pageKind`: the pane on view (0 graph, 1 table, 2 recorded data,
    // 3 description) preselects its section; `screenView` shares its
    // pyramids with the printed graph (may be null).
    TPrintingForm(vro::TApplicationConfig& config, vro::TRecording& recording, int pageKind,
                  const vro::graph::TCommonView* screenView, QWidget* parent = nullptr);
    ~TPrintingForm() override;

    // The printers offered (the system's list at open) and the system's
    // default among them; the stored choice is resolved against them again.
    void SetPrinters(const std::vector<std::string>& names, int defaultIndex);
    int PrinterIndex() const { return printerIndex_; }

    // The Print button: true when a document was output (the dialog then
    // closes with Accepted).
    bool Print();
    // The cancel label and Escape: stops a run at its next page, else
    // closes the dialog.
    void Cancel();
    bool Printing() const { return printing_; }
    // The PDF file of the last run (empty for a printer).
    const std::string& PdfFile() const { return pdfFile_; }
    // The section set the check boxes hold.
    int Sections() const;

    QRadioButton* PrinterRadio() const { return printerRadio_; }
    QRadioButton* PdfRadio() const { return pdfRadio_; }
    QLabel* PrinterLabel() const { return printerLabel_; }
    TButtonLabel* SettingsLink() const { return settingsLink_; }
    QCheckBox* ShowPdfBox() const { return showPdf_; }
    QLineEdit* PathEdit() const { return pathEdit_; }
    QToolButton* PathButton() const { return pathButton_; }
    TRadioGroup* NameGroup() const { return nameGroup_; }
    QCheckBox* SectionBox(int bit) const;
    QCheckBox* MonochromeBox() const { return monochrome_; }
    TButtonLabel* PrintButton() const { return printLabel_; }
    TButtonLabel* CancelButton() const { return cancelLabel_; }
    QLabel* StateLabel() const { return stateLabel_; }

public slots:
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowMessage(const std::string& message) override;
    bool AskYesNo(const std::string& question) override;
    void UpdateEnabled();
    void ChooseFolder();
    void OpenPrinterSetup();
    void ShowPrinter();
    // The PDF target of a run; empty when the user cancelled the save dialog.
    std::string AskPdfFile();

    vro::TApplicationConfig& config_;
    vro::TRecording& recording_;
    const vro::graph::TCommonView* screenView_;
    vro::print::TPrintingSettings settings_;
    std::vector<std::string> printers_;
    int printerIndex_ = -1;
    bool printing_ = false;
    bool cancelRequested_ = false;
    std::string pdfFile_;

    QRadioButton* printerRadio_ = nullptr;
    QRadioButton* pdfRadio_ = nullptr;
    QLabel* printerLabel_ = nullptr;
    TButtonLabel* settingsLink_ = nullptr;
    QCheckBox* showPdf_ = nullptr;
    QLabel* pathLabel_ = nullptr;
    QLineEdit* pathEdit_ = nullptr;
    QToolButton* pathButton_ = nullptr;
    QLabel* nameLabel_ = nullptr;
    TRadioGroup* nameGroup_ = nullptr;
    std::vector<std::pair<int, QCheckBox*>> sectionBoxes_;
    QCheckBox* monochrome_ = nullptr;
    TButtonLabel* printLabel_ = nullptr;
    TButtonLabel* cancelLabel_ = nullptr;
    QLabel* stateLabel_ = nullptr;
};

} // namespace vro::app
