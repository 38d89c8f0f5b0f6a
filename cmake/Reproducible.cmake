# No build folder in the binaries: __FILE__ and the debug information name paths relative to the
# source and build trees, so the package's programs are the same wherever they were built.
# (dpkg-buildflags maps the source folder as well; this also covers builds without it and build
# trees outside the sources.) The later, more specific build-tree map wins for files under both.
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=" "-ffile-prefix-map=${PROJECT_BINARY_DIR}/=")
