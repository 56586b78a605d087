# Remarks painted over the cached graph bitmap, and one slider step of the
# curve overlay with its full redraw: Qt Gui on QImages, offscreen.
find_package(Qt6 REQUIRED COMPONENTS Gui Widgets)
vro_bench(remarks DEPS core_graph core_recording Qt6::Gui)
target_sources(bench_remarks PRIVATE "${PROJECT_SOURCE_DIR}/src/app/graph/qtgraphcanvas.cpp"
                                     "${PROJECT_SOURCE_DIR}/src/app/graph/remarkpaint.cpp")
