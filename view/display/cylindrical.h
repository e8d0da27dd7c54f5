#pragma once
// The cylindrical display: the grid's x runs round a cylinder of radius R
// and its y outwards from the cylinder's surface, so a grid point (x, y, z)
// is drawn at (rho sin theta, rho cos theta - R, z) with theta = x / R and
// rho = R + y, and an offset from a point is turned by that point's theta.
#include "model/model.h"

namespace norvanta {

class CylindricalDisplay {
public:
    // Flat unless the model is cylindrical with a radius above 0.
    explicit CylindricalDisplay(const Model& model)
        : radius_(model.cylindrical && model.cylinderRadius > 0 ? model.cylinderRadius : 0) {}

    bool on() const { return radius_ > 0; }
    double Angle(const Vec3& at) const { return at[0] / radius_; }
    Vec3 Place(const Vec3& p) const;
    // The offset from the grid point `at`, turned with it.
    Vec3 Turn(const Vec3& offset, const Vec3& at) const;
    // at + offset, placed: the point and its offset turned together.
    Vec3 PlaceOffset(const Vec3& at, const Vec3& offset) const;

private:
    double radius_;
};

}  // namespace norvanta
