/*
 * Stores engineering projects and reads them back: a header, tagged settings and regions, and
 * right after the regions the whole mesh with its node results. SaveFem builds the bytes in memory
 * and writes them in one call. OpenFem lets ParseFem fill a FemContents and, if that succeeds,
 * CommitFem moves it into the model. The display quantity in the header decides what some node
 * values mean, so both directions must interpret it alike. ReadMesh repeats by hand the field
 * order of SaveFem; the two have to change together.
 */
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "files/byte_io.h"
#include "files/data.h"
#include "files/file_bytes.h"
#include "files/project_sections.h"
#include "files/view_setup.h"
#include "model/lattice.h"
#include "model/reset.h"

namespace norvanta {
namespace {

// Eight floats, for the coordinates, potential, von Mises stress and displacement, and one flag
// byte: 8 * 4 + 1 = 33.
constexpr size_t kNodeRecordBytes = 33;
// Two bytes, three 32-bit integers, three doubles and a node number: 2 + 12 + 24 + 4 = 42. A
// tetrahedron has four such records, 168 bytes.
constexpr size_t kCornerRecordBytes = 42;

template <class IO, class M>
void TransferSettings(IO& io, M& m) {
    TransferSharedSettings(io, m);
    TransferBox(io, m);
}

constexpr auto kTransfer = [](auto& io, auto& m) { TransferSettings(io, m); };

// The version field holds the low four bytes of the binary64 version.
uint32_t VersionField(double version) {
    // The cast keeps the low half of the bits whatever the byte order of the machine. For 2.0 the
    // field is 0, since its only set bit lies in the upper half.
    uint64_t bits;
    std::memcpy(&bits, &version, sizeof bits);
    return uint32_t(bits);
}

void WriteElement(ByteWriter& w, const MeshElement& e) {
    EncodeMeshElement(e, w.Reserve(MeshElement::kImageSize).first<MeshElement::kImageSize>());
}

// The node record's fixed byte holds the flag of the stored quantity's
// problem: the displacement holds with a structural display, else the
// potential or thermal fixings.
bool StoresDisplacementHolds(int32_t displayQuantity) {
    return displayQuantity == int32_t(DisplayQuantity::Displacement) ||
           displayQuantity == int32_t(DisplayQuantity::VonMisesStress);
}

ScalarProblem StoredScalarProblem(int32_t displayQuantity) {
    switch (DisplayQuantity(displayQuantity)) {
        case DisplayQuantity::Temperature:
        case DisplayQuantity::HeatFlow: return ScalarProblem::Thermal;
        case DisplayQuantity::Voltage:
        case DisplayQuantity::ElectricField: return ScalarProblem::Electric;
        default: return ScalarProblem::None;
    }
}

struct FemContents : StoredProject {
    int32_t displayQuantity = 0;
    std::unique_ptr<FemMesh> mesh;
};

Status ReadElements(ByteReader& r, int32_t count, uint32_t nodes, std::vector<MeshElement>& list) {
    list.resize(size_t(count));
    for (MeshElement& e : list) {
        const uint8_t* image = r.Take(MeshElement::kImageSize);
        if (!image) return Status::Fail("the file ends inside its mesh elements");
        if (Status s = DecodeMeshElement(std::span<const uint8_t, MeshElement::kImageSize>(image, MeshElement::kImageSize), nodes, e); !s)
            return s;
    }
    return Status::Ok();
}

Status ReadMesh(ByteReader& r, int32_t displayQuantity, FemContents& file) {
    const int32_t facets = r.Get<int32_t>(), nodes = r.Get<int32_t>(), tetrahedra = r.Get<int32_t>();
    if (!r.ok() || facets < 0 || nodes < 0 || tetrahedra < 0)
        return Status::Fail("the mesh counts are missing or negative");
    // The counts are tested together against the bytes left before any list is sized from them, in
    // 64 bits so that large counts cannot overflow. No facets, 10 nodes and 2 tetrahedra need 330
    // + 336 bytes plus two element images.
    const uint64_t needed = uint64_t(facets) * MeshElement::kImageSize +
                            uint64_t(tetrahedra) * (MeshElement::kImageSize + 4 * kCornerRecordBytes) +
                            uint64_t(nodes) * kNodeRecordBytes;
    if (needed > r.left()) return Status::Fail("the mesh counts are larger than the file");
    // Built aside and handed over after the last check, so a null file.mesh tells ParseFem that no
    // complete mesh was read.
    auto mesh = std::make_unique<FemMesh>();
    if (Status s = ReadElements(r, facets, uint32_t(nodes), mesh->facets); !s) return s;
    if (Status s = ReadElements(r, tetrahedra, uint32_t(nodes), mesh->tetrahedra); !s) return s;
    mesh->nodeCoordinates.resize(size_t(nodes));
    mesh->nodes.assign(size_t(nodes), FemNode{});
    for (int32_t n = 0; n < nodes; ++n) {
        Vec3& p = mesh->nodeCoordinates[size_t(n)];
        FemNode& node = mesh->nodes[size_t(n)];
        for (double& c : p) c = r.Get<float>();
        node.potential = r.Get<float>();
        node.vonMises = r.Get<float>();
        for (double& c : node.displacement) c = r.Get<float>();
        (StoresDisplacementHolds(displayQuantity) ? node.displacementFixed : node.fixed) = r.Get<uint8_t>();
        // The node record has one slot for both scalars. For display quantities 2 and 3 the value
        // read as the potential is the temperature too.
        if (displayQuantity == 2 || displayQuantity == 3) node.temperature = node.potential;
    }
    for (MeshElement& t : mesh->tetrahedra)
        for (size_t c = 0; c < 4; ++c) {
            // The corner records come after all elements and nodes, and complete the tetrahedra
            // decoded above.
            t.freeFaceNodes()[c] = r.Get<uint8_t>();
            t.faceShared[c] = r.Get<uint8_t>();
            t.faceTypes[c] = r.Get<int32_t>();
            t.faceRegions[c] = r.Get<int32_t>();
            t.vertexRegions[c] = r.Get<int32_t>();
            for (double& v : t.vertices[c]) v = r.Get<double>();
            t.nodes[c] = r.Get<uint32_t>();
            // Valid numbers run from 0 to nodes - 1. Testing r.ok() first leaves a file that ends
            // here to the message after the loop, instead of blaming a node number that was never
            // read.
            if (r.ok() && t.nodes[c] >= uint32_t(nodes))
                return Status::Fail("a tetrahedron corner names node " + std::to_string(t.nodes[c]) +
                                    " of " + std::to_string(nodes));
        }
    if (!r.ok()) return Status::Fail("the file ends inside its mesh");
    mesh->facetCount = facets;
    mesh->nodeCount = nodes;
    mesh->tetraCount = tetrahedra;
    file.mesh = std::move(mesh);
    return Status::Ok();
}

Status ParseFem(std::string_view bytes, FemContents& file) {
    ByteReader r(bytes);
    r.Get<uint32_t>();  // the version, not checked
    file.displayQuantity = r.Get<int32_t>();
    for (ColorRef& c : file.colourRefs) c = r.Get<uint32_t>();
    if (!r.ok()) return Status::Fail("the file is too short to be a project file");
    // Checked here because StoredScalarProblem and CommitFem later cast the number to
    // DisplayQuantity without a test of their own.
    if (file.displayQuantity < 0 || file.displayQuantity > 9)
        return Status::Fail("the display quantity " + std::to_string(file.displayQuantity) + " is outside 0..9");
    while (r.left() >= 4) {
        const int32_t tag = r.Get<int32_t>();
        if (tag == kTagEnd) break;
        if (tag == kTagSettings) {
            if (Status s = ReadSettings(r, file, kTransfer, CheckSharedSettings); !s) return s;
        } else if (tag == kTagRegionCount) {
            if (Status s = ReadRegionCount(r, file.stored); !s) return s;
        } else if (tag == kTagRegions) {
            if (Status s = ReadRegionsAndMaterials(r, file.stored); !s) return s;
            // The mesh has no tag of its own: its counts directly follow the materials. Reading
            // stops after it, so an end tag is not required, and settings have to come before the
            // regions.
            if (Status s = ReadMesh(r, file.displayQuantity, file); !s) return s;
            break;
        } else if (tag == kTagFrameHeader || tag == kTagFrameCells || tag == kTagInterfaceNodes || tag == kTagFacet) {
            return Status::Fail("an engineering project holds no result frames or loose facets");
        }
    }
    if (!file.settingsSeen) return Status::Fail("the file has no settings section");
    if (!file.mesh) return Status::Fail("the file has no regions and mesh section");
    // The limit is four faces per tetrahedron, 40 for a mesh of 10.
    return CheckSelectionGroupFaces(*file.settings->selectionGroups, 4 * file.mesh->tetrahedra.size());
}

// The display radio button the stored control flags call for; the last
// that applies wins.
void ChooseDisplay(Model& model) {
    if (model.hasTemperature) model.panel.displayChoice = 4;
    if (model.hasForce) {
        model.panel.displayChoice = 6;
        model.displayQuantity = DisplayQuantity::VonMisesStress;
    }
    if (model.hasMhd) model.panel.displayChoice = 8;
    if (model.hasElectronics) model.panel.displayChoice = 9;
}

void CommitFem(const Data& data, Model& model, FemContents& file, std::string_view bytes) {
    model.view.geometryLoaded = true;
    model.solveVelocity = false;
    model.displayQuantity = DisplayQuantity(file.displayQuantity);
    // Taken from the file's value, because ChooseDisplay may replace model.displayQuantity. A file
    // stored with Voltage and the force flag ends up showing the von Mises stress while the scalar
    // problem stays Electric.
    model.scalarProblem = StoredScalarProblem(file.displayQuantity);
    model.colourRefs = file.colourRefs;
    CommitSettings(bytes, file, model, kTransfer);
    LoadTablesForPlasma(data, model);
    ChooseDisplay(model);
    model.baseTimeIncrement = model.timeIncrement;
    // Needs the box that CommitSettings has just brought in; an axis from 2 to 10 gives 4.
    for (size_t a = 0; a < 3; ++a) model.halfExtent[a] = (model.gridMax[a] - model.gridMin[a]) / 2;

    CommitRegions(model, file.stored);
    model.panel.currentRegion = 0;
    model.secondFluidSurfacesApplied = false;
    model.mesh = std::move(file.mesh);

    model.newResultFile = false;
    model.freshGeometry = false;
    model.projectFileExists = true;
    model.geometryReady = false;
    model.time = 0;
    model.resultsLoaded = true;
    model.replayPaused = false;
    model.analysisKind = AnalysisKind::FiniteElement;
    PlaceLightsOnBox(model);
    model.boundarySet = true;
    CenterDomainBox(model);
    model.meshSet = true;
    model.stepCount = 0;
    model.panel.regionsCreated = true;
    // This kind of project has no frames or markers, so those of a project opened before must go.
    model.frames.clear();
    model.currentFrame = 0;
    ReleaseInterfaceNodes(model);
    model.geometryPresent = true;
}

}  // namespace

Status Data::SaveFem(Model& model, const std::string& path) {
    model.solveVelocity = false;
    model.projectPath = path;
    ByteWriter w;
    try {
        w.Put(VersionField(formatVersion));
        w.Put(int32_t(model.displayQuantity));
        for (ColorRef c : model.colourRefs) w.Put(c);
        w.Put(int32_t(kTagSettings));
        SettingsOut out{w};
        const Model& stored = model;
        TransferSettings(out, stored);
        WriteRegionCount(w, model);
        w.Put(int32_t(kTagRegions));
        WriteRegionsAndMaterials(w, model);
        // Without a mesh an empty one is written as three zero counts, because ReadMesh expects
        // counts after the regions.
        static const FemMesh kNoMesh;
        const FemMesh& mesh = model.mesh ? *model.mesh : kNoMesh;
        const size_t nodes = mesh.nodeCoordinates.size();
        w.Put(int32_t(mesh.facets.size()));
        w.Put(int32_t(nodes));
        w.Put(int32_t(mesh.tetrahedra.size()));
        for (const MeshElement& e : mesh.facets) WriteElement(w, e);
        for (const MeshElement& e : mesh.tetrahedra) WriteElement(w, e);
        for (size_t n = 0; n < nodes; ++n) {
            static const FemNode kNoNode{};
            // The coordinate list sets the node count. A node without a result record gets default
            // values, so that its record still has the full 33 bytes.
            const FemNode& node = n < mesh.nodes.size() ? mesh.nodes[n] : kNoNode;
            for (double c : mesh.nodeCoordinates[n]) w.F32(c);
            w.F32(node.potential);
            w.F32(node.vonMises);
            for (double c : node.displacement) w.F32(c);
            w.Put(StoresDisplacementHolds(int32_t(model.displayQuantity)) ? node.displacementFixed : node.fixed);
        }
        for (const MeshElement& t : mesh.tetrahedra)
            for (size_t c = 0; c < 4; ++c) {
                w.Put(t.freeFaceNodes()[c]);
                w.Put(t.faceShared[c]);
                w.Put(t.faceTypes[c]);
                w.Put(t.faceRegions[c]);
                w.Put(t.vertexRegions[c]);
                for (double v : t.vertices[c]) w.Put(v);
                w.Put(t.nodes[c]);
            }
        w.Put(int32_t(kTagEnd));
        if (Status s = WriteNewFile(path, w.bytes()); !s) return s;
    } catch (const std::bad_alloc&) {
        return Status::Fail("not enough memory to save the project");
    }
    model.projectFileExists = true;
    model.endTagPos = int64_t(w.size());
    return Status::Ok();
}

Status Data::OpenFem(Model& model, const std::string& path) {
    std::string bytes;
    FemContents file;
    Status read = ReadProject(model, path, bytes, [&](std::string_view b) { return ParseFem(b, file); });
    if (read) CommitFem(*this, model, file, bytes);
    // Runs after a failed read too, then with the colours the model already had.
    SetColoursFromRefs(model);
    return read;
}

}  // namespace norvanta
