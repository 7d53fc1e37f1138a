# How soon a running search stops once Cancel has set its flag.
quendary_add_bench(NAME bench_cancel
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_cancel.cpp
    LIBS quendary_engine)
target_include_directories(bench_cancel PRIVATE ${PROJECT_SOURCE_DIR}/tests/engine)
