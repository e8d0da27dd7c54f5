// Engineering project files: the settings, regions and the whole mesh with
// its node results come back; the corner records are read over the element
// images.
#include <gtest/gtest.h>

#include "tests/files/project_files_support.h"

namespace norvanta {
namespace {

using namespace project_test;

// Works in two passes. The first compares a saved and reopened mesh with its source; the second
// changes one corner record in the file's bytes and opens the result into the same model.
TEST(EngineeringProjectFile, RoundTripKeepsTheMeshAndNodeResults) {
    TempDir dir;
    const std::string path = dir.File("part.fem");
    auto source = MakeFemModel();
    // Set so that the save has something to clear.
    source->solveVelocity = true;
    ASSERT_TRUE(Data().SaveFem(*source, path));
    EXPECT_FALSE(source->solveVelocity);
    EXPECT_TRUE(source->projectFileExists);
    EXPECT_EQ(source->projectPath, path);
    // Here the position is the end of the file, past the four-byte tag, whereas a fluid project
    // keeps the position where its tag starts.
    EXPECT_EQ(uint64_t(source->endTagPos), std::filesystem::file_size(path));

    // Opened over a fluid model with a grid, more regions and another current
    // region: all of that goes.
    auto opened = MakeFluidModel(FluidSetup{});
    // The file holds three regions, so a current region of 4 left from the old model would be out
    // of range. Opening has to set it back to 0.
    opened->panel.currentRegion = 4;
    opened->displayQuantity = DisplayQuantity::Pressure;
    Status s = Data().OpenFem(*opened, path);
    ASSERT_TRUE(s) << s.reason();

    ExpectSharedSettings(*opened, *source);
    EXPECT_FALSE(opened->solveVelocity);
    EXPECT_EQ(opened->timeIncrement, F32(2.5e-4));
    EXPECT_EQ(opened->baseTimeIncrement, F32(2.5e-4));
    ExpectRegionsAsStored(*opened, *source, -1, RegionRecord{});
    EXPECT_EQ(opened->panel.currentRegion, 0);
    EXPECT_FALSE(opened->secondFluidSurfacesApplied);

    EXPECT_EQ(opened->displayQuantity, DisplayQuantity::Temperature);
    EXPECT_EQ(opened->panel.displayChoice, 9) << "temperature, MHD and electronics: the last wins";
    EXPECT_EQ(opened->analysisKind, AnalysisKind::FiniteElement);
    EXPECT_TRUE(opened->resultsLoaded);
    EXPECT_FALSE(opened->replayPaused);
    EXPECT_TRUE(opened->projectFileExists);
    EXPECT_TRUE(opened->geometryPresent);
    EXPECT_TRUE(opened->boundarySet);
    EXPECT_TRUE(opened->meshSet);
    EXPECT_FALSE(opened->gridAllocated);
    EXPECT_TRUE(opened->frames.empty());
    EXPECT_EQ(opened->interfaceNodeCount, 0);
    EXPECT_TRUE(opened->interfaceNodes.empty());
    EXPECT_EQ(opened->stepCount, 0);
    EXPECT_EQ(opened->time, 0.0);
    EXPECT_EQ(opened->projectPath, path);

    ASSERT_NE(opened->mesh, nullptr);
    const FemMesh& mesh = *opened->mesh;
    const FemMesh& written = *source->mesh;
    EXPECT_EQ(mesh.facetCount, 0);
    EXPECT_EQ(mesh.tetraCount, 2);
    EXPECT_EQ(mesh.nodeCount, 5);
    EXPECT_TRUE(mesh.facets.empty());
    ExpectSameElements(mesh.tetrahedra, written.tetrahedra);
    ASSERT_EQ(mesh.nodeCoordinates.size(), 5u);
    ASSERT_EQ(mesh.nodes.size(), 5u);
    for (size_t n = 0; n < 5; ++n) {
        SCOPED_TRACE("node " + std::to_string(n));
        const FemNode& node = mesh.nodes[n];
        const FemNode& w = written.nodes[n];
        for (size_t c = 0; c < 3; ++c) {
            EXPECT_EQ(mesh.nodeCoordinates[n][c], F32(written.nodeCoordinates[n][c]));
            EXPECT_EQ(node.displacement[c], F32(w.displacement[c]));
        }
        EXPECT_EQ(node.potential, F32(w.potential));
        EXPECT_EQ(node.vonMises, F32(w.vonMises));
        EXPECT_EQ(node.fixed, w.fixed);
        // The source's potential is the expected value because the file is opened with temperature
        // as the display quantity; the edited file below shows the other case.
        EXPECT_EQ(node.temperature, F32(w.potential)) << "displayed temperature comes from the potential";
        EXPECT_EQ(node.solution, 0.0) << "what the file does not store starts at zero";
    }

    // The corner records carry the element values that count; edited in the
    // file they win over the element images. With another display quantity
    // no temperature is derived.
    std::string bytes = ReadAll(path);
    const FemLayout l = MakeFemLayout(false, false, 3, 0, 5, 2);
    // The tag is where the layout puts it, which confirms the computed offsets before bytes are
    // patched through them.
    ASSERT_EQ(Peek<int32_t>(bytes, l.endTag()), 11);
    ASSERT_EQ(bytes.size(), l.endTag() + 4);
    // Tetrahedron 1, corner 2, both counted from zero, as in the [1] and [2] of the checks below.
    const size_t corner = l.corner(1, 2);
    // The integer at offset 4 selects the display quantity; 6 is read back as Voltage.
    Patch<int32_t>(bytes, 4, 6);
    Patch<uint8_t>(bytes, corner, 0xE1);
    Patch<uint8_t>(bytes, corner + 1, 0x5A);
    Patch<int32_t>(bytes, corner + 2, 777);
    Patch<int32_t>(bytes, corner + 6, 2);
    Patch<int32_t>(bytes, corner + 10, 1);
    Patch<double>(bytes, corner + 14, 9.5);
    // The record is packed: two bytes, three 4-byte integers from offset 2, three doubles from 14
    // and the node number at 14 + 3 * 8 = 38. The double at 22 is left alone, so the second
    // coordinate must still be the written one.
    Patch<double>(bytes, corner + 30, -0.75);
    Patch<uint32_t>(bytes, corner + 38, 0);
    const std::string edited = dir.File("edited.fem");
    WriteAll(edited, bytes);
    s = Data().OpenFem(*opened, edited);
    ASSERT_TRUE(s) << s.reason();
    EXPECT_EQ(opened->displayQuantity, DisplayQuantity::Voltage);
    const MeshElement& t = opened->mesh->tetrahedra[1];
    EXPECT_EQ(t.freeFaceNodes()[2], 0xE1);
    EXPECT_EQ(t.faceShared[2], 0x5A);
    EXPECT_EQ(t.faceTypes[2], 777);
    EXPECT_EQ(t.faceRegions[2], 2);
    EXPECT_EQ(t.vertexRegions[2], 1);
    EXPECT_EQ(t.vertices[2], (Vec3{9.5, written.tetrahedra[1].vertices[2][1], -0.75}));
    EXPECT_EQ(t.nodes[2], 0u);
    // The same model held derived temperatures after the first open, so zeros also show that
    // nothing of the old nodes remains.
    for (const FemNode& node : opened->mesh->nodes) EXPECT_EQ(node.temperature, 0.0);
    // Puts the written values back into the seven patched fields of a copy and then compares all
    // bytes, so a change anywhere else in the element fails. A further field patched above must be
    // restored here as well.
    MeshElement rest = t;  // everything else as written
    const MeshElement& w = written.tetrahedra[1];
    rest.freeFaceNodes()[2] = w.freeFaceNodes()[2];
    rest.faceShared[2] = w.faceShared[2];
    rest.faceTypes[2] = w.faceTypes[2];
    rest.faceRegions[2] = w.faceRegions[2];
    rest.vertexRegions[2] = w.vertexRegions[2];
    rest.vertices[2] = w.vertices[2];
    rest.nodes[2] = w.nodes[2];
    EXPECT_EQ(std::memcmp(&rest, &w, sizeof rest), 0);
}

}  // namespace
}  // namespace norvanta
