# The engine's tuning search against the literal recursion kept with the
# tests and against the same recursion written plainly.
quendary_add_bench(NAME bench_search
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_search.cpp
            ${CMAKE_CURRENT_LIST_DIR}/plainsearch.cpp
            ${PROJECT_SOURCE_DIR}/tests/engine/referencesearch.cpp
    LIBS quendary_engine)
target_include_directories(bench_search PRIVATE ${PROJECT_SOURCE_DIR}/tests/engine)
