# The printout's graph page of 32 channels written to a PDF file and drawn
# into a page image: the document engine on QPainter (Qt Gui and
# PrintSupport, offscreen) and libqpdf, so it builds without the desktop
# program.
find_package(Qt6 REQUIRED COMPONENTS Gui PrintSupport)
find_package(qpdf REQUIRED)
vro_bench(print DEPS core_print core_graph core_recording Qt6::Gui Qt6::PrintSupport qpdf::libqpdf)
target_sources(bench_print PRIVATE "${PROJECT_SOURCE_DIR}/src/app/print/qtdocengine.cpp"
                                   "${PROJECT_SOURCE_DIR}/src/app/print/pdfmarks.cpp")
target_include_directories(bench_print PRIVATE "${PROJECT_SOURCE_DIR}/src")
target_compile_definitions(bench_print PRIVATE POINTERHOLDER_TRANSITION=4)
