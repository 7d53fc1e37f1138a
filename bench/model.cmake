quendary_add_bench(NAME bench_model SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_model.cpp LIBS quendary_table)
