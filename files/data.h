#pragma once
// The file operations of the program. Each operation takes the path the user
// chose; a file is read in full and checked before the model changes, so a
// rejected file leaves the model as a file that cannot be opened does.
#include <string>

#include "files/species_database.h"
#include "model/model.h"

namespace norvanta {

enum class ImportFormat { Stl, Gmsh, Z88 };

class Data {
public:
    double formatVersion = 2.0;
    // Where opening a plasma project loads the species and reaction tables,
    // and where their loader reports; none leaves the tables alone.
    SpeciesTables* speciesTables = nullptr;
    MessageSink showMessage;
    // What the last operation that succeeded wants the user to know, for the
    // status bar; empty when there is nothing to tell.
    std::string notice;

    // Geometry of a fluid model: binary or ASCII STL in millimetres.
    Status ImportStl(Model& model, const std::string& path);
    // Tetrahedral meshes of an engineering model, in millimetres.
    Status ImportMsh(Model& model, const std::string& path);
    Status ImportZ88(Model& model, const std::string& path);
    // A cancelled import dialog: what the import does before its dialog, and
    // the view's lights and zoom from the current box.
    void CancelImport(Model& model, ImportFormat format);

    // Fluid project file: settings, regions, materials, facets and the first
    // frame. The restart form writes beside the open project under its
    // restart name and makes that the project path.
    Status SaveDsf(Model& model, const std::string& path);
    Status SaveDsfRestart(Model& model);
    // Appends the current state as one frame where the end tag stands.
    Status AppendDsfFrame(Model& model, int64_t position);
    // Reads a fluid project with all its frames and prepares replay.
    Status OpenDsf(Model& model, const std::string& path);

    // Engineering project file: settings, regions, materials and the whole
    // mesh with its node results.
    Status SaveFem(Model& model, const std::string& path);
    Status OpenFem(Model& model, const std::string& path);

    // The shown flow state as comma-separated text with the rows and columns
    // of the model's export options; the species names come from `tables`.
    // A file that cannot be written fully leaves what was at `path`.
    Status Export(const Model& model, const SpeciesTables& tables, const std::string& path);
};

// The project path with a trailing ".dsf" (any case) replaced by
// "_restart.dsf", or with it appended.
std::string RestartPath(const std::string& projectPath);

}  // namespace norvanta
