#pragma once
// Streamlines of the shown vector field, seeded at the inflow and outflow
// cells (or the plasma regions' surfaces) or on the section planes, and
// traced forward by fixed steps of half a cell diagonal along the unit
// field direction. The traced points are kept between frames so that the
// storage is reused; the drawing reads them.
#include <cstddef>
#include <span>
#include <vector>

#include "model/model.h"

namespace norvanta {

// The most segments one streamline holds.
constexpr int kStreamlineSegments = 2000;
// Below this largest speed nothing is drawn: a fluid at rest has no lines.
constexpr double kStreamlineSpeedFloor = 0.0001;

struct StreamSegment {
    Vec3 position;
    // The field at the position as a unit vector; zero where the field
    // vanishes, is not finite or the position is outside the grid.
    Vec3 direction;
    float speed;  // the field's magnitude at the position
};

struct FieldSample {
    Vec3 vector;
    float speed;
};

// The field of the result tab at p: trilinear between the eight cell
// centres around it, zero outside the grid and for tabs without a field.
FieldSample InterpolateStreamField(const Model& model, const Vec3& p);

class Streamlines {
public:
    // Seeds and traces every streamline of the model's current settings.
    void Trace(const Model& model);

    size_t count() const { return lineCount_; }
    std::span<const StreamSegment> line(size_t index) const { return lines_[index]; }
    // The largest speed over all traced points; below 0 when none was traced.
    double speedMax() const { return speedMax_; }

private:
    std::vector<std::vector<StreamSegment>> lines_;
    size_t lineCount_ = 0;
    double speedMax_ = -10;
};

}  // namespace norvanta
