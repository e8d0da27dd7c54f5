// The result drawing of an engineering model: colour maps of node values and
// the arrows of element and node vectors.
#include <algorithm>
#include <optional>

#include "model/vec_ops.h"
#include "view/display/quantities.h"
#include "view/pick_opengl_view.h"
#include "view/scene_lights.h"

namespace norvanta {
namespace {

// Positions in MeshElement.vertices of each exposed face, in drawing order.
constexpr std::array<std::array<int, 3>, 4> kMapFaceOrder = {{{0, 1, 2}, {2, 1, 3}, {0, 1, 3}, {0, 2, 3}}};

constexpr GLfloat kRed[4] = {1, 0, 0, 1};

// OpenGL allows glMaterialfv between glBegin and glEnd, so each vertex of a batch can carry its
// own colour under lighting.
void VertexColour(const Rgb& c) {
    const GLfloat colour[4] = {GLfloat(c.red), GLfloat(c.green), GLfloat(c.blue), 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, colour);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colour);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, colour);
}

void Vertex(const Vec3& p) { glVertex3d(p[0], p[1], p[2]); }

// A node value with the extremes its colours are taken against.
struct NodeScale {
    double (*value)(const FemNode&);
    double min, range;

    // A node index past the mesh's nodes takes the colour of the minimum instead of reading
    // outside the array.
    Rgb ColourOf(const FemMesh& mesh, uint32_t node) const {
        return ColourMap(node < mesh.nodes.size() ? value(mesh.nodes[node]) : min, min, range);
    }
};

std::optional<NodeScale> ScalarMapScale(const Model& m) {
    switch (m.displayQuantity) {
    case DisplayQuantity::Temperature:
        return NodeScale{[](const FemNode& n) { return n.temperature; }, m.temperatureMin, m.temperatureRange};
    case DisplayQuantity::Voltage:
        return NodeScale{[](const FemNode& n) { return n.potential; }, m.voltageMin, m.voltageRange};
    case DisplayQuantity::VonMisesStress:
        return NodeScale{[](const FemNode& n) { return n.vonMises; }, m.vonMisesMin, m.vonMisesRange};
    // Without a scale DrawFemScalarMap draws nothing; displacement is a vector and has its own
    // scale below.
    default: return std::nullopt;
    }
}

NodeScale DisplacementScale(const Model& m) {
    return {[](const FemNode& n) { return VecLength(n.displacement); }, m.displacementMin, m.displacementRange};
}

// The surface triangles in one batch, each vertex in its node's colour.
void DrawSurfaceMap(const FemMesh& mesh, const NodeScale& scale) {
    if (mesh.facets.empty()) return;
    glBegin(GL_TRIANGLES);
    for (const MeshElement& t : mesh.facets)
        for (size_t k = 0; k < 3; ++k) {
            VertexColour(scale.ColourOf(mesh, t.nodes[k]));
            Vertex(t.vertices[k]);
        }
    glEnd();
}

}  // namespace

void CPickOpenGLView::DrawFemScalarMap() {
    const Model* m = host_.model();
    if (!m || !m->mesh) return;
    SetupProjection();
    LoadProjection();
    const std::optional<NodeScale> scale = ScalarMapScale(*m);
    if (!scale) return;
    const FemMesh& mesh = *m->mesh;
    DrawSurfaceMap(mesh, *scale);
    // Replaces the material left by the last facet vertex, since OpenGL keeps it after glEnd. The
    // tetrahedron faces below set their own colours again.
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, kRed);
    if (mesh.tetrahedra.empty()) return;
    glBegin(GL_TRIANGLES);
    for (const MeshElement& t : mesh.tetrahedra) {
        // Faces shared by two tetrahedra lie inside the body.
        if (std::all_of(t.faceShared.begin(), t.faceShared.end(), [](auto s) { return s != 0; })) continue;
        // Worked out once per tetrahedron, as each corner belongs to three of its faces.
        std::array<Rgb, 4> colours;
        for (size_t k = 0; k < 4; ++k) colours[k] = scale->ColourOf(mesh, t.nodes[k]);
        for (size_t f = 0; f < 4; ++f) {
            // faceShared and kMapFaceOrder are read with the same f, so both must number the faces
            // alike; otherwise an inner face would be drawn in place of an outer one.
            if (t.faceShared[f] != 0) continue;
            for (int k : kMapFaceOrder[f]) {
                VertexColour(colours[size_t(k)]);
                Vertex(t.vertices[size_t(k)]);
            }
        }
    }
    glEnd();
}

// The member pointer chooses the element vector, which lets heat flux and electric field share
// this loop. The extremes passed in must belong to that same vector, because DrawArrow takes both
// size and colour from them.
void CPickOpenGLView::DrawElementArrows(Vec3 MeshElement::*vector, double min, double range) {
    const Model* m = host_.model();
    if (!m || !m->mesh) return;
    SetupProjection();
    LoadProjection();
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, kRed);
    LightsOn();
    for (const MeshElement& t : m->mesh->tetrahedra) {
        double centroid[3] = {};
        // Adding a quarter of each vertex gives the mean of the four: x values of 0, 4, 0 and 0
        // place the arrow at x = 1.
        for (const Vec3& v : t.vertices)
            for (size_t c = 0; c < 3; ++c) centroid[c] += v[c] / 4;
        // DrawArrow overwrites its vector with the unit direction, so it is handed a copy and the
        // mesh keeps its values.
        Vec3 copy = t.*vector;
        DrawArrow(centroid, copy.data(), min, range);
    }
}

void CPickOpenGLView::DrawFemHeatFlowArrows() {
    if (const Model* m = host_.model()) DrawElementArrows(&MeshElement::flux, m->heatFluxMin, m->heatFluxRange);
}

void CPickOpenGLView::DrawFemElectricArrows() {
    if (const Model* m = host_.model())
        DrawElementArrows(&MeshElement::electricField, m->electricFieldMin, m->electricFieldRange);
}

void CPickOpenGLView::DrawFemDisplacement() {
    const Model* m = host_.model();
    if (!m || !m->mesh) return;
    SetupProjection();
    LoadProjection();
    const FemMesh& mesh = *m->mesh;
    // The map's batch is closed before the arrows start: DrawArrow changes the matrix, which
    // OpenGL forbids between glBegin and glEnd.
    DrawSurfaceMap(mesh, DisplacementScale(*m));
    glMaterialfv(GL_BACK, GL_AMBIENT_AND_DIFFUSE, kRed);
    // One index reads both arrays, so the shorter one sets the count.
    const size_t nodes = std::min(mesh.nodes.size(), mesh.nodeCoordinates.size());
    for (size_t n = 0; n < nodes; ++n) {
        Vec3 copy = mesh.nodes[n].displacement;
        DrawArrow(mesh.nodeCoordinates[n].data(), copy.data(), m->displacementMin, m->displacementRange);
    }
}

}  // namespace norvanta
