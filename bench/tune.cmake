# quendary-tune on large equal divisions, and the steps that dominate it.
quendary_add_bench(NAME bench_tune SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_tune.cpp LIBS quendary_cli)
