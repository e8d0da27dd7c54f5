/*
 * Builds a model in memory by example name, either from a ready-made plate or from an imported bar
 * mesh with conditions put on it, then confirms the boundary and saves it. A failing step returns
 * its own status, and nothing is saved before the confirmation succeeds.
 */
#include "tools/fem_examples.h"

#include "fem/confirm_boundary.h"
#include "files/data.h"
#include "tests/support/fem_models.h"

namespace norvanta {

namespace {

// The region count is set first, because the records are created from the model before the mesh is
// read.
Status ImportBar(Model& m, const std::string& barMsh) {
    m.regionCount = 2;
    (void)CreateRegionRecords(m);
    Data data;
    return data.ImportMsh(m, barMsh);
}

}  // namespace

Status WriteFemExample(const std::string& name, const std::string& barMsh, const std::string& folder) {
    std::unique_ptr<Model> m;
    if (name == "plate.fem") {
        m = fem_models::ElectrodePlate(0, 10);
    } else if (name == "cantilever.fem" || name == "heated_bar.fem") {
        m = std::make_unique<Model>();
        if (const Status s = ImportBar(*m, barMsh); !s) return s;
        if (name == "cantilever.fem") fem_models::HoldAndLoadBar(*m, 100);
        else fem_models::HeatBarEnds(*m, 373.15, 293.15);
    } else {
        return Status::Fail("There is no example named " + name + ".");
    }
    if (const Status s = ConfirmFemBoundary(*m); !s) return s;
    Data data;
    return data.SaveFem(*m, folder + "/" + name);
}

}  // namespace norvanta
