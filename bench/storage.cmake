quendary_add_bench(NAME bench_storage SOURCES bench_storage.cpp LIBS quendary_storage)
