// Writes the engineering examples into examples/. Run from the source
// tree's root (scripts/run does when they are missing):
//   build/release/tools/make_fem_examples .
#include <cstdio>
#include <string>

#include "tools/fem_examples.h"

int main(int argc, char** argv) {
    const std::string examples = std::string(argc > 1 ? argv[1] : ".") + "/examples";
    bool ok = true;
    for (const char* name : norvanta::kFemExampleNames) {
        const norvanta::Status s = norvanta::WriteFemExample(name, examples + "/bar.msh", examples);
        if (s) std::printf("%s/%s\n", examples.c_str(), name);
        else std::fprintf(stderr, "%s: %s\n", name, s.reason().c_str());
        ok = ok && s.ok();
    }
    return ok ? 0 : 1;
}
