# Writes a C++ source that holds the bytes of INPUT as the demo program: cmake -DINPUT=... -DOUTPUT=... -P
file(READ ${INPUT} bytes HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
    "// Made from demo/shop.zem when zsim is built.\n"
    "#include \"tools/zsim/demo_program.h\"\n\n"
    "namespace zsim {\nnamespace {\n"
    "const unsigned char kDemo[] = {${bytes}};\n"
    "}  // namespace\n\n"
    "std::string_view DemoProgram() { return std::string_view(reinterpret_cast<const char*>(kDemo), sizeof kDemo); }\n\n"
    "}  // namespace zsim\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
