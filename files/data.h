#pragma once
// The file operations of the program. Each operation takes the path the user
// chose; a file is read in full and checked before the model changes, so a
// rejected file leaves the model as a file that cannot be opened does.
#include <string>

#include "model/model.h"

namespace norvanta {

class Data {
public:
    double formatVersion = 2.0;

    // Geometry of a fluid model: binary or ASCII STL in millimetres.
    Status ImportStl(Model& model, const std::string& path);
    // Tetrahedral meshes of an engineering model, in millimetres.
    Status ImportMsh(Model& model, const std::string& path);
    Status ImportZ88(Model& model, const std::string& path);
};

}  // namespace norvanta
