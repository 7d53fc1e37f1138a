quendary_add_bench(NAME bench_undo SOURCES bench_undo.cpp LIBS quendary_engine)
