# JavaScript's tonvert (TONVERT_WASM): the WebAssembly module (src/wasm), and the npm package in
# build/.../js, packed beside it (js/); the package's tests run against the program of this build.
# The page over the package (web/) is built and tested with them.
enable_testing()  # the package's tests, whether or not the suite's are built
set(tonvert_npm_dir ${PROJECT_BINARY_DIR}/js)
file(MAKE_DIRECTORY ${tonvert_npm_dir})
set(tonvert_wasm_module ${tonvert_npm_dir}/tonvert.wasm)
add_subdirectory(${PROJECT_SOURCE_DIR}/src/wasm)
add_subdirectory(${PROJECT_SOURCE_DIR}/js ${PROJECT_BINARY_DIR}/npm)
# Its build folder is page/, since web/ is the page itself, ready to serve.
add_subdirectory(${PROJECT_SOURCE_DIR}/web ${PROJECT_BINARY_DIR}/page)
