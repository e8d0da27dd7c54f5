#pragma once
// The camera of the 3D view as matrices kept on the CPU. Every operation
// repeats the single-precision steps OpenGL and GLU take for the same call,
// so what is loaded at frame start is what the fixed-function calls built.
#include <array>

namespace norvanta {

using Matrix4 = std::array<float, 16>;  // column-major, as OpenGL keeps it
using Vector3f = std::array<float, 3>;

Matrix4 IdentityMatrix();
// a x b, as glMultMatrixf(b) on a.
Matrix4 MultiplyMatrix(const Matrix4& a, const Matrix4& b);
// m x T(x, y, z), as glTranslatef.
Matrix4 TranslateMatrix(const Matrix4& m, float x, float y, float z);
// m x R(angle degrees about the axis), as glRotatef; an axis shorter than
// 1e-4 leaves m unchanged.
Matrix4 RotateMatrix(const Matrix4& m, float angle, float x, float y, float z);
// m x the orthographic projection, as glOrtho.
Matrix4 OrthoMatrix(const Matrix4& m, float left, float right, float bottom, float top,
                    float nearPlane, float farPlane);
// m x the look-at matrix, as gluLookAt.
Matrix4 LookAtMatrix(const Matrix4& m, const std::array<double, 3>& eye,
                     const std::array<double, 3>& centre, const std::array<double, 3>& up);

constexpr unsigned kCameraKinds = 6;

// The look-at and the translation away from the eye of a camera kind around
// the pan centre; the identity for a kind outside 0..5.
Matrix4 CameraMatrix(unsigned kind, const Vector3f& panCentre);

// The trackball's rotation axis in model coordinates for an eye-space axis:
// the camera's inverse rotation applied to it, so that the model turns
// about the eye-space axis in every kind.
Vector3f TrackballAxis(unsigned kind, const Vector3f& eyeAxis);

// The unit vector of a window point on the virtual trackball.
Vector3f MapToSphere(int x, int y, float width, float height);

// The orthographic projection scaled to the model: one pixel spans
// 0.0002 x halfExtentLength x zoom; a zero extent counts as 1 m.
Matrix4 ProjectionMatrix(double halfExtentLength, float zoom, int width, int height);

}  // namespace norvanta
