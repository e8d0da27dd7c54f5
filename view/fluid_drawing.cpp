// The result drawing of a fluid model and the lit arrow.
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <span>

#include "model/vec_ops.h"
#include "view/display/cylindrical.h"
#include "view/display/quantities.h"
#include "view/pick_opengl_view.h"
#include "view/scene_lights.h"

namespace norvanta {
namespace {

void MaterialColour(GLenum which, const Rgb& c) {
    const GLfloat colour[4] = {GLfloat(c.red), GLfloat(c.green), GLfloat(c.blue), 1};
    glMaterialfv(GL_FRONT_AND_BACK, which, colour);
}

void Vertex(const Vec3& p) { glVertex3d(p[0], p[1], p[2]); }
void Normal(const Vec3& n) { glNormal3d(n[0], n[1], n[2]); }

// No vector belongs to the pressure and temperature tabs; the field tabs
// read the field grid, which runs parallel to the flow grid when it exists.
bool TabHasVectors(const Model& m) {
    switch (m.resultTab) {
        case 0: return true;
        case 3:
        case 4: return m.fieldGridAllocated && m.fieldGrid.counts() == m.fluidGrid.counts();
        default: return false;
    }
}

// Valid once TabHasVectors has agreed: outside tab 0 the flow grid's indices are used on the field
// grid, which needs equal counts.
Vec3 ArrowVector(const Model& m, int i, int j, int k) {
    if (m.resultTab == 0) return m.fluidGrid(i, j, k).velocity;
    const FieldCell& f = m.fieldGrid(i, j, k);
    return m.resultTab == 3 ? f.electricField : f.magneticField;
}

// The barbs stand 30 degrees off the shaft, 0.3 of its length behind the tip.
constexpr double kBarbLength = 0.3 * double(float(0.57735026918962576));

// A NaN length fails both comparisons, so such a normal is turned down too.
bool UnitLengthNormal(const Vec3& n) {
    const double length = VecLength(n);
    return length >= 0.5 && length <= 1.5;
}

}  // namespace

// The section arrows come first, unlit and coloured by glColor3d; SetSurfaceLighting then prepares
// lights and culling for the surfaces. The streamlines switch the lights off again and so follow
// the surfaces. OpenGL state carries over from one step to the next, which makes this order
// matter.
void CPickOpenGLView::DrawFluidResults() {
    Model* found = host_.model();
    if (!found || !found->fluidGrid.allocated()) return;
    Model& m = *found;
    LightsOff();
    SetupProjection();
    LoadProjection();
    glLineWidth(1.0f);
    DrawSectionArrows(m);
    SetSurfaceLighting(m);
    DrawBodySurface(m);
    DrawContours(m);
    if (m.twoFluid && m.showInterfaces) {
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        MaterialColour(GL_AMBIENT_AND_DIFFUSE, {0.2, 0.2, 1.0});
        DrawSurface(m.interfaceSurface, m);
    }
    if (m.streamlinesShown && calls.drawStreamlines) calls.drawStreamlines();
    glDisable(GL_CULL_FACE);
}

void CPickOpenGLView::DrawSectionArrows(const Model& m) {
    const size_t tab = size_t(m.resultTab);
    // The cast turns a negative tab into a huge number that the size test rejects, and the negated
    // comparison also drops a NaN scale.
    if (tab >= m.arrowScale.size() || !(m.arrowScale[tab] > 0) || !TabHasVectors(m)) return;
    const double scale = m.arrowScale[tab];
    const CellCounts n = m.fluidGrid.counts();
    const CylindricalDisplay cylinder(m);
    for (int plane = 0; plane < 3; ++plane) {
        const int slice = m.sliceIndex[size_t(plane)];
        if (!m.sectionArrows[size_t(plane)] || slice < 0 || slice >= n[size_t(plane)]) continue;
        // The plane's two in-plane axes, in order.
        const int u = plane == 0 ? 1 : 0, v = plane == 2 ? 1 : 2;
        const Rgb& colour = m.colours[size_t(plane) + 1];
        glColor3d(colour.red, colour.green, colour.blue);
        glBegin(GL_LINES);
        for (int a = 1; a < n[size_t(u)] - 2; ++a)
            for (int b = 1; b < n[size_t(v)] - 2; ++b) {
                std::array<int, 3> at{};
                at[size_t(plane)] = slice;
                at[size_t(u)] = a;
                at[size_t(v)] = b;
                const FluidCell& cell = m.fluidGrid(at[0], at[1], at[2]);
                if (cell.regionId == 0 && cell.cellKind == 0) continue;
                const Vec3 vector = ArrowVector(m, at[0], at[1], at[2]);
                // The component across the plane is left out, so a vector square to the plane
                // shrinks to a point.
                const double da = vector[size_t(u)] * scale, db = vector[size_t(v)] * scale;
                // Offsets from the centre in the plane.
                auto offset = [&](double x, double y) {
                    Vec3 d{};
                    d[size_t(u)] = x;
                    d[size_t(v)] = y;
                    return cylinder.PlaceOffset(cell.centre, d);
                };
                const Vec3 tip = offset(da, db);
                Vertex(cylinder.Place(cell.centre));
                Vertex(tip);
                Vertex(tip);
                // (-db, da) is the shaft turned by a right angle. With da = 1 and db = 0 the barbs
                // end at (0.7, 0.173) and (0.7, -0.173), before any cylindrical placing.
                Vertex(offset(0.7 * da - kBarbLength * db, 0.7 * db + kBarbLength * da));
                Vertex(tip);
                Vertex(offset(0.7 * da + kBarbLength * db, 0.7 * db - kBarbLength * da));
            }
        glEnd();
    }
}

void CPickOpenGLView::SetSurfaceLighting(const Model& m) {
    LightsOn();
    glDisable(GL_BLEND);
    // OpenGL transforms a light position by the modelview matrix current at the call, so moving
    // these lines across a matrix change would move the lights.
    glLightfv(GL_LIGHT1, GL_POSITION, m.view.lightPositions[1].data());
    glLightfv(GL_LIGHT0, GL_POSITION, m.view.lightPositions[0].data());
    // The lights' specular and ambient parts are black, so they add diffuse light alone and the
    // white specular material below gets no highlight from them.
    const GLfloat diffuse[4] = {0.9f, 0.9f, 0.9f, 1}, dark[4] = {0, 0, 0, 0.6f};
    for (GLenum light : {GLenum(GL_LIGHT0), GLenum(GL_LIGHT1)}) {
        glLightfv(light, GL_DIFFUSE, diffuse);
        glLightfv(light, GL_SPECULAR, dark);
        glLightfv(light, GL_AMBIENT, dark);
    }
    const GLfloat white[4] = {1, 1, 1, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
    // The body surface winds towards the body: seen from the fluid its
    // triangles turn clockwise, and those seen from inside are culled.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    // Culling is still on at return, for the body surface. The contours and interfaces turn it off
    // to show both sides, and DrawFluidResults does so at its end.
    glEnable(GL_CULL_FACE);
}

void CPickOpenGLView::DrawBodySurface(const Model& m) {
    const DisplayQuantity q = m.displayQuantity;
    if (q != DisplayQuantity::Pressure && q != DisplayQuantity::Temperature && q != DisplayQuantity::Vorticity &&
        q != DisplayQuantity::Density)
        return;
    const CylindricalDisplay cylinder(m);
    const std::span<const IsoVertex> vertices = m.bodySurface.Vertices();
    const std::span<const uint32_t> indices = m.bodySurface.Indices();
    glBegin(GL_TRIANGLES);
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const IsoVertex* v[3] = {&vertices[indices[t]], &vertices[indices[t + 1]], &vertices[indices[t + 2]]};
        // One unusable normal drops the whole triangle. Skipping before its first vertex keeps the
        // open batch in groups of three.
        if (!UnitLengthNormal(v[0]->normal) || !UnitLengthNormal(v[1]->normal) || !UnitLengthNormal(v[2]->normal))
            continue;
        for (const IsoVertex* vertex : v) {
            MaterialColour(GL_AMBIENT_AND_DIFFUSE, vertex->colour);
            const Vec3 n = VecNormalize(vertex->normal);
            if (cylinder.on()) {
                const double theta = cylinder.Angle(vertex->position);
                Normal({std::sin(theta), std::cos(theta), n[2]});
            } else {
                Normal(n);
            }
            Vertex(cylinder.Place(vertex->position));
        }
    }
    glEnd();
}

void CPickOpenGLView::DrawContours(Model& m) {
    struct Contour {
        bool shown;
        int quantity;
        double level, min, range;
    };
    const Contour contours[] = {
        {m.pressureContour, kContourPressure, m.isoLevel[0], m.physicalPressureMin, m.physicalPressureRange},
        {m.temperatureContour, kContourTemperature, m.isoLevel[1], m.temperatureMin, m.temperatureRange},
        {m.vorticityContour, kContourVorticity, m.isoLevel[2], m.vorticityMin, m.vorticityRange},
        {m.densityContour, kContourDensity, m.isoLevel[3], m.densityMin, m.densityRange},
    };
    const GridView<FluidCell> cells = m.fluidGrid.view();
    // Hands over all the values a contour may need; the quantity given to FillField tells which
    // contour is wanted. A cell without a material row reports a material density of 0.
    auto cellAt = [&](int i, int j, int k) {
        const FluidCell& c = cells(i, j, k);
        const MaterialRecord* material = MaterialRow(m, c.materialRow);
        return ContourCellValues{c.fluidFraction, c.pressure, c.temperature, c.vorticity, c.density,
                                 material ? material->density : 0.0};
    };
    // The lattice's node 0 is the first cell centre, gridMin.
    const Vec3 offset = {-m.gridMin[0], -m.gridMin[1], -m.gridMin[2]};
    for (const Contour& c : contours) {
        // A constant field has no range to colour against; the negated comparison skips a NaN
        // range as well.
        if (!c.shown || !(c.range > 0)) continue;
        glDisable(GL_CULL_FACE);
        // All contours share this one surface, so each must be drawn before the next one refills
        // it. This is why the model is not const here.
        IsoSurface& surface = m.contourSurface;
        if (!surface.FillField(cells.nx - 1, cells.ny - 1, cells.nz - 1, cellAt, c.quantity, m.compressible))
            continue;
        // A surface past the capacities is drawn as far as it was made.
        (void)surface.Polygonise(m.cellSize, c.level);
        surface.FinishVertices(offset, m.cellSize);
        MaterialColour(GL_AMBIENT_AND_DIFFUSE, ColourMap(c.level, c.min, c.range));
        DrawSurface(surface, m);
    }
}

void CPickOpenGLView::DrawStreamlines() {
    Model* found = host_.model();
    if (!found) return;
    const Model& m = *found;
    streamlines_.Trace(m);
    const double fastest = streamlines_.speedMax();
    // Nothing traced leaves speedMax below zero, which ends here too. Past this line the division
    // by fastest is sound.
    if (!(fastest >= kStreamlineSpeedFloor)) return;
    LightsOff();
    glLineWidth(2.0f);
    const CylindricalDisplay cylinder(m);
    auto end = [&](const StreamSegment& s) {
        // Colours run over 0 .. 1 of the fastest traced speed: a speed of 2 where the fastest is 8
        // is coloured at 0.25.
        const Rgb c = ColourMap(std::max(0.0, s.speed / fastest), 0, 1);
        glColor3d(c.red, c.green, c.blue);
        Vertex(cylinder.Place(s.position));
    };
    glBegin(GL_LINES);
    for (size_t l = 0; l < streamlines_.count(); ++l) {
        const std::span<const StreamSegment> line = streamlines_.line(l);
        // The last traced step is not drawn.
        for (size_t s = 0; s + 2 < line.size(); ++s) {
            end(line[s]);
            end(line[s + 1]);
        }
    }
    glEnd();
}

// Sets neither colour nor culling: the caller's material and state apply to the whole surface.
void CPickOpenGLView::DrawSurface(const IsoSurface& surface, const Model& m) {
    const CylindricalDisplay cylinder(m);
    const std::span<const IsoVertex> vertices = surface.Vertices();
    glBegin(GL_TRIANGLES);
    for (uint32_t index : surface.Indices()) {
        const IsoVertex& v = vertices[index];
        // The normal goes first, because glVertex3d takes whichever normal is current.
        Normal(cylinder.Turn(v.normal, v.position));
        Vertex(cylinder.Place(v.position));
    }
    glEnd();
}

void CPickOpenGLView::DrawArrow(const double position[3], double vector[3], double min, double range) {
    const Model* m = host_.model();
    const double length = std::sqrt(vector[0] * vector[0] + vector[1] * vector[1] + vector[2] * vector[2]);
    const double maximum = min + range;
    // These tests guard the divisions by length and maximum. A range of 0, as in a uniform field,
    // draws no arrow.
    if (!m || length == 0 || maximum == 0 || range == 0) return;
    LightsOn();
    const Vec3 u = {vector[0] / length, vector[1] / length, vector[2] / length};
    // The cross product of the z axis with u, about which z turns onto u. For u = (0, 1, 0) it is
    // (-1, 0, 0) with an angle of 90 degrees.
    Vec3 axis = {-u[1], u[0], 0};
    const double axisLength = VecLength(axis);
    // Along z the cross product vanishes; the x axis then serves for the turn of 0 or 180 degrees.
    axis = axisLength == 0 ? Vec3{1, 0, 0} : Vec3{axis[0] / axisLength, axis[1] / axisLength, 0};
    // The size follows the magnitude: at the maximum r is a hundredth of the half extent's length,
    // at half the maximum a two-hundredth. The whole arrow is 8 r long, half shaft and half head.
    const double r = length / maximum * VecLength(m->halfExtent) / 100;
    const Rgb colour = ColourMap(length, min, range);
    MaterialColour(GL_SPECULAR, colour);
    MaterialColour(GL_AMBIENT_AND_DIFFUSE, colour);
    // The caller's vector is changed to the unit direction, so pass a copy of anything still
    // needed.
    for (int a = 0; a < 3; ++a) vector[a] = u[size_t(a)];

    constexpr double kPi = 3.14159265;
    glPushMatrix();
    glTranslated(position[0], position[1], position[2]);
    // Rounding can leave u[2] just past 1, where acos would return NaN; hence the clamp.
    glRotated(std::acos(std::clamp(u[2], -1.0, 1.0)) * 180 / kPi, axis[0], axis[1], axis[2]);
    if (GLUquadric* shaft = gluNewQuadric()) {
        gluQuadricDrawStyle(shaft, GLU_FILL);
        gluCylinder(shaft, r, r, 4 * r, 5, 5);
        gluDeleteQuadric(shaft);
    }
    // Kept outside the shaft's test, so that the head stands in its place even when no quadric
    // could be made for the shaft.
    glTranslated(0, 0, 4 * r);
    if (GLUquadric* head = gluNewQuadric()) {
        gluQuadricDrawStyle(head, GLU_FILL);
        gluCylinder(head, 1.8 * r, 0, 4 * r, 10, 5);
        gluDeleteQuadric(head);
    }
    glPopMatrix();
}

}  // namespace norvanta
