# How long the window stays busy after a Make on a 200-note space, with the report closed or open.
quendary_add_bench(NAME bench_report SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_report.cpp LIBS quendary_app)
