// TPersistantPrinter: the one document engine and page canvas of the
// program run (created on first use, freed at exit). Canvas(pdf) switches
// the engine's output between PDF and the printer and returns the same
// canvas every time.
#pragma once

#include "app/print/qtdocengine.h"
#include "core/print/vxcanvas.h"

namespace vro::print {

class TPersistantPrinter {
public:
    static TPersistantPrinter& Instance();
    TVxCanvas& Canvas(bool pdf);
    TQtDocEngine& Engine() { return *engine_; }

private:
    TPersistantPrinter();
    TQtDocEngine* engine_;
    TVxCanvas canvas_;
};

} // namespace vro::print
