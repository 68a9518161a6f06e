// 4x4 matrices defined by their index formulas, the two orbit rotations and
// the camera's projection and view matrices.
//
// Two readings of a mat4's 16 floats meet here:
// - The column reading is the pipeline's (glLoadMatrixf): element (row r,
//   column c) is m[4c + r]. TransformAsLoaded applies a matrix to a vector
//   as the pipeline does, and a * b is the column reading's product, so
//   TransformAsLoaded(a * b, v) is TransformAsLoaded(a, TransformAsLoaded(b, v)).
// - The row reading is m * v (operator* of a mat4 and a vec4): element
//   (r, c) is m[4r + c], so it applies the transpose of what the pipeline
//   applies. The orbit camera turns its position with it.
#pragma once

#include "foundation/vector_math.h"

struct mat4
{
    f32 m[16];
};

struct mat3
{
    f32 m[9];
};

struct Camera
{
    f32 FieldOfView;
    f32 AspectRatio;
    f32 Near;
    f32 Far;
    vec4 Position;
    vec4 LookAt;
};

mat4 MakeMat4(f32 m0, f32 m1, f32 m2, f32 m3, f32 m4, f32 m5, f32 m6, f32 m7, f32 m8, f32 m9, f32 m10, f32 m11, f32 m12,
              f32 m13, f32 m14, f32 m15);
mat4 operator*(const mat4& a, const mat4& b);
// The row reading: r[i] = sum over j of m[4i + j] * v[j].
vec4 operator*(const mat4& m, vec4 v);
// The column reading, as the pipeline transforms a vertex: r[i] = sum over j
// of m[4j + i] * v[j].
vec4 TransformAsLoaded(const mat4& m, vec4 v);
mat4 operator+(const mat4& a, const mat4& b);
mat4 operator-(const mat4& a, const mat4& b);
mat3 operator*(const mat3& a, const mat3& b);
vec3 operator*(const mat3& m, vec3 v);
mat3 operator+(const mat3& a, const mat3& b);
mat3 operator-(const mat3& a, const mat3& b);

mat4 RotationX(f32 angle);
mat4 RotationY(f32 angle);
f32 DegreesToRadians(f32 degrees);

// The symmetric frustum matrix with its rows stored one after the other, so
// that the pipeline, reading columns, is given the transpose of the usual
// frustum matrix. For an eye-space point it computes clip x = m[0] x, clip
// y = m[5] y, clip z = m[10] z - w and clip w = m[11] z: with near 1 and far
// 100, clip w is about 2.02 |z|. So the far value clips nothing (every point
// farther than about 0.33 units in front lands at a depth between -1 and
// 0.505), and the view is about 80 degrees high, not the camera's 45. The
// program's scene depends on this reading: in the usual form the cube, 250
// units away, lies beyond the far plane and is not drawn. Keep the formula.
mat4 PerspectiveMatrix(const Camera& camera);
mat4 LookAtMatrix(const Camera& camera);
