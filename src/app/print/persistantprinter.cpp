/*
 * Keeps one TQtDocEngine and hands it to the TVxCanvas as a unique_ptr. The raw engine_ pointer
 * stays so that Canvas can switch the output before each use.
 */
#include "app/print/persistantprinter.h"

namespace vro::print {

TPersistantPrinter::TPersistantPrinter() : engine_(new TQtDocEngine), canvas_(std::unique_ptr<TDocEngine>(engine_)) {}

TPersistantPrinter& TPersistantPrinter::Instance()
{
    static TPersistantPrinter printer;
    return printer;
}

TVxCanvas& TPersistantPrinter::Canvas(bool pdf)
{
    engine_->SetOutput(pdf ? TQtDocEngine::TOutput::Pdf : TQtDocEngine::TOutput::Printer);
    return canvas_;
}

} // namespace vro::print
