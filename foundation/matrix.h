// 4x4 matrices defined by their index formulas, the two orbit rotations and
// the camera's projection and view matrices. The pipeline reads a mat4 column
// by column; the products here are the library's own (see matrix.cpp).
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

mat4 MakeMat4(f32 m0, f32 m1, f32 m2, f32 m3, f32 m4, f32 m5, f32 m6, f32 m7, f32 m8, f32 m9, f32 m10, f32 m11,
              f32 m12, f32 m13, f32 m14, f32 m15);
mat4 operator*(const mat4& a, const mat4& b);
vec4 operator*(const mat4& m, vec4 v);
mat4 operator+(const mat4& a, const mat4& b);
mat4 operator-(const mat4& a, const mat4& b);
mat3 operator*(const mat3& a, const mat3& b);
vec3 operator*(const mat3& m, vec3 v);
mat3 operator+(const mat3& a, const mat3& b);
mat3 operator-(const mat3& a, const mat3& b);

mat4 RotationX(f32 angle);
mat4 RotationY(f32 angle);
f32 DegreesToRadians(f32 degrees);

mat4 PerspectiveMatrix(const Camera& camera);
mat4 LookAtMatrix(const Camera& camera);
