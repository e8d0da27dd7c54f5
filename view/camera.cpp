/*
 * Works out the view's matrices and trackball vectors as pure functions without shared state.
 * Matrices are column-major, and each step multiplies on the right, as the OpenGL matrix calls do,
 * so the step added last acts on a point first. CameraMatrix chains a look-at and a translation
 * from a table of fixed directions, and TrackballAxis uses its rotation to carry an axis from eye
 * space back to the scene.
 */
#include "view/camera.h"

#include <algorithm>
#include <cmath>

namespace norvanta {
namespace {

// Element (row, col) of a column-major matrix.
constexpr int At(int row, int col) { return col * 4 + row; }

// Offset and translation are in scene axes and point opposite ways: in the second entry the eye
// sits at x = -15 and the scene moves to x = +50, 65 units apart. The up vector must not be
// parallel to the line of sight, so the entries looking along y take z as up.
struct CameraKind {
    std::array<double, 3> eyeOffset;
    std::array<double, 3> up;
    Vector3f translation;
};

// The eye 15 units from the pan centre, the scene 50 further away.
constexpr std::array<CameraKind, kCameraKinds> kCameraKindTable = {{
    {{0, 0, 15}, {0, 1, 0}, {0, 0, -50}},
    {{-15, 0, 0}, {0, 1, 0}, {50, 0, 0}},
    {{0, -15, 0}, {0, 0, 1}, {0, 50, 0}},
    {{0, 0, -15}, {0, 1, 0}, {0, 0, 50}},
    {{15, 0, 0}, {0, 1, 0}, {-50, 0, 0}},
    {{0, 15, 0}, {0, 0, 1}, {0, -50, 0}},
}};

void Normalize(float v[3]) {
    const float r = float(std::sqrt(double(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])));
    // A zero vector stays zero instead of becoming NaN.
    if (r == 0.0f) return;
    v[0] /= r;
    v[1] /= r;
    v[2] /= r;
}

void Cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

Matrix4 IdentityMatrix() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

Matrix4 MultiplyMatrix(const Matrix4& a, const Matrix4& b) {
    Matrix4 p{};
    for (int i = 0; i < 4; ++i) {
        const float ai0 = a[At(i, 0)], ai1 = a[At(i, 1)], ai2 = a[At(i, 2)], ai3 = a[At(i, 3)];
        for (int j = 0; j < 4; ++j)
            p[At(i, j)] = ai0 * b[At(0, j)] + ai1 * b[At(1, j)] + ai2 * b[At(2, j)] + ai3 * b[At(3, j)];
    }
    return p;
}

// Computes m times a translation; only the fourth column differs from m, so the rest is copied.
Matrix4 TranslateMatrix(const Matrix4& m, float x, float y, float z) {
    Matrix4 r = m;
    for (int i = 0; i < 4; ++i) r[12 + i] = m[i] * x + m[4 + i] * y + m[8 + i] * z + m[12 + i];
    return r;
}

// The angle is in degrees, and the axis need not have unit length.
Matrix4 RotateMatrix(const Matrix4& m, float angle, float x, float y, float z) {
    if (angle == 0.0f) return m;
    const float s = std::sin(float(angle * M_PI / 180.0));
    const float c = std::cos(float(angle * M_PI / 180.0));
    Matrix4 r = IdentityMatrix();
    // Rotations about a coordinate axis are built exactly, as OpenGL does.
    if (x == 0.0f && y == 0.0f && z != 0.0f) {
        // Only the sign of z counts here, not its size: 90 degrees about (0, 0, 2) sets element
        // (1, 0) to 1 and turns x towards y, while a negative z turns it the other way.
        r[At(0, 0)] = c;
        r[At(1, 1)] = c;
        r[At(0, 1)] = z < 0.0f ? s : -s;
        r[At(1, 0)] = z < 0.0f ? -s : s;
    } else if (x == 0.0f && z == 0.0f && y != 0.0f) {
        r[At(0, 0)] = c;
        r[At(2, 2)] = c;
        r[At(0, 2)] = y < 0.0f ? -s : s;
        r[At(2, 0)] = y < 0.0f ? s : -s;
    } else if (y == 0.0f && z == 0.0f && x != 0.0f) {
        r[At(1, 1)] = c;
        r[At(2, 2)] = c;
        r[At(1, 2)] = x < 0.0f ? s : -s;
        r[At(2, 1)] = x < 0.0f ? -s : s;
    } else {
        const float length = std::sqrt(x * x + y * y + z * z);
        // An axis too short to have a direction, including (0, 0, 0), leaves the matrix as it was
        // and avoids a division by zero.
        if (length <= 1.0e-4f) return m;
        x /= length;
        y /= length;
        z /= length;
        const float xx = x * x, yy = y * y, zz = z * z, xy = x * y, yz = y * z, zx = z * x;
        const float xs = x * s, ys = y * s, zs = z * s, oneC = 1.0f - c;
        r[At(0, 0)] = (oneC * xx) + c;
        r[At(0, 1)] = (oneC * xy) - zs;
        r[At(0, 2)] = (oneC * zx) + ys;
        r[At(1, 0)] = (oneC * xy) + zs;
        r[At(1, 1)] = (oneC * yy) + c;
        r[At(1, 2)] = (oneC * yz) - xs;
        r[At(2, 0)] = (oneC * zx) - ys;
        r[At(2, 1)] = (oneC * yz) + xs;
        r[At(2, 2)] = (oneC * zz) + c;
    }
    return MultiplyMatrix(m, r);
}

Matrix4 OrthoMatrix(const Matrix4& m, float left, float right, float bottom, float top,
                    float nearPlane, float farPlane) {
    // Opposite planes must differ, as their distance is a divisor. With left = -2 and right = 6
    // the scale is 0.25 and the shift -0.5, so these edges land on -1 and 1.
    Matrix4 o{};
    o[At(0, 0)] = 2.0f / (right - left);
    o[At(0, 3)] = -(right + left) / (right - left);
    o[At(1, 1)] = 2.0f / (top - bottom);
    o[At(1, 3)] = -(top + bottom) / (top - bottom);
    o[At(2, 2)] = -2.0f / (farPlane - nearPlane);
    o[At(2, 3)] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    o[At(3, 3)] = 1.0f;
    return MultiplyMatrix(m, o);
}

Matrix4 LookAtMatrix(const Matrix4& m, const std::array<double, 3>& eye,
                     const std::array<double, 3>& centre, const std::array<double, 3>& up) {
    float forward[3], side[3], newUp[3];
    float upIn[3] = {float(up[0]), float(up[1]), float(up[2])};
    for (int i = 0; i < 3; ++i) forward[i] = float(centre[size_t(i)] - eye[size_t(i)]);
    Normalize(forward);
    Cross(forward, upIn, side);
    Normalize(side);
    // The up vector passed in may lean towards the line of sight; this one is square to both other
    // axes, and already of unit length because they are.
    Cross(side, forward, newUp);
    Matrix4 l = IdentityMatrix();
    for (int c = 0; c < 3; ++c) {
        // The axes go in as rows, which makes the inverse of the eye's own rotation. Forward is
        // negated because the eye looks down its negative z.
        l[At(0, c)] = side[c];
        l[At(1, c)] = newUp[c];
        l[At(2, c)] = -forward[c];
    }
    return TranslateMatrix(MultiplyMatrix(m, l), float(-eye[0]), float(-eye[1]), float(-eye[2]));
}

Matrix4 CameraMatrix(unsigned kind, const Vector3f& panCentre) {
    // An unknown kind gives the identity rather than reading past the table.
    if (kind >= kCameraKinds) return IdentityMatrix();
    const CameraKind& k = kCameraKindTable[kind];
    const std::array<double, 3> centre = {panCentre[0], panCentre[1], panCentre[2]};
    std::array<double, 3> eye{};
    for (size_t i = 0; i < 3; ++i) eye[i] = centre[i] + k.eyeOffset[i];
    const Matrix4 look = LookAtMatrix(IdentityMatrix(), eye, centre, k.up);
    return TranslateMatrix(look, k.translation[0], k.translation[1], k.translation[2]);
}

// Multiplies by the transposed rotation, which is its inverse, so the pan centre has no effect and
// is left at zero. For kind 1 the eye's x axis (1, 0, 0) becomes the scene's (0, 0, 1).
Vector3f TrackballAxis(unsigned kind, const Vector3f& eyeAxis) {
    const Matrix4 camera = CameraMatrix(kind, {0, 0, 0});
    Vector3f axis{};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) axis[size_t(j)] += camera[At(i, j)] * eyeAxis[size_t(i)];
    return axis;
}

Vector3f MapToSphere(int px, int py, float width, float height) {
    // Inside the window x and y run from -0.5 to 0.5, with y turned to point up. The middle of the
    // right edge has r = 0.5 and z = cos(45 degrees) = 0.707, which normalizes to about (0.577, 0,
    // 0.816). Width and height must not be zero.
    const float x = 0.5f * (2.0f * float(px) - width) / width;
    const float y = 0.5f * (height - 2.0f * float(py)) / height;
    const float r = std::sqrt(x * x + y * y);
    // The clamp keeps z from going negative when a drag leaves the window far behind.
    const float z = std::cos(std::min(r, 1.0f) * float(M_PI) / 2.0f);
    const float length = std::sqrt(x * x + y * y + z * z);
    return {x / length, y / length, z / length};
}

Matrix4 ProjectionMatrix(double halfExtentLength, float zoom, int width, int height) {
    // A body whose vertices coincide has no extent to scale to.
    const double d = halfExtentLength == 0.0 ? 1.0 : halfExtentLength;
    // One pixel covers 0.04 * s units in both directions, so the window's shape does not distort
    // the body. With d = 1, zoom 17 and 640 pixels, s is 0.085 and the half width 1.088; a larger
    // zoom value shows more of the scene. The negative near plane keeps parts behind the eye
    // visible.
    const double s = d * 0.005 * zoom;
    return OrthoMatrix(IdentityMatrix(), float(-width * 0.02 * s), float(width * 0.02 * s),
                       float(-height * 0.02 * s), float(height * 0.02 * s), float(-100 * d),
                       float(100000 * d));
}

}  // namespace norvanta
