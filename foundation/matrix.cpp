// Matrix products by their index formulas, the orbit rotations and the camera
// matrices. Sums run from 0 in index order, in single precision.
#include "foundation/matrix.h"

mat4 MakeMat4(f32 m0, f32 m1, f32 m2, f32 m3, f32 m4, f32 m5, f32 m6, f32 m7, f32 m8, f32 m9, f32 m10, f32 m11, f32 m12,
              f32 m13, f32 m14, f32 m15)
{
    mat4 result = {{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15}};
    return result;
}

// r[4j + i] = sum over k of b[4j + k] * a[4k + i]: in the column reading, a times b.
mat4 operator*(const mat4& a, const mat4& b)
{
    mat4 result;
    for (int j = 0; j < 4; ++j)
    {
        for (int i = 0; i < 4; ++i)
        {
            f32 sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += b.m[4 * j + k] * a.m[4 * k + i];
            result.m[4 * j + i] = sum;
        }
    }
    return result;
}

// r[i] = sum over j of m[4i + j] * v[j]: each result is a dot product with
// four consecutive floats, so in the column reading it applies the transpose.
vec4 operator*(const mat4& m, vec4 v)
{
    f32 in[4] = {v.x, v.y, v.z, v.w};
    f32 out[4];
    for (int i = 0; i < 4; ++i)
    {
        f32 sum = 0.0f;
        for (int j = 0; j < 4; ++j) sum += m.m[4 * i + j] * in[j];
        out[i] = sum;
    }
    return {out[0], out[1], out[2], out[3]};
}

// The product as the pipeline forms it from a matrix loaded with
// glLoadMatrixf, written out term by term in index order.
vec4 TransformAsLoaded(const mat4& matrix, vec4 v)
{
    const f32* m = matrix.m;
    vec4 result;
    result.x = m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w;
    result.y = m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w;
    result.z = m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w;
    result.w = m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w;
    return result;
}

mat4 operator+(const mat4& a, const mat4& b)
{
    mat4 result;
    for (int i = 0; i < 16; ++i) result.m[i] = a.m[i] + b.m[i];
    return result;
}

mat4 operator-(const mat4& a, const mat4& b)
{
    mat4 result;
    for (int i = 0; i < 16; ++i) result.m[i] = a.m[i] - b.m[i];
    return result;
}

mat3 operator*(const mat3& a, const mat3& b)
{
    mat3 result;
    for (int j = 0; j < 3; ++j)
    {
        for (int i = 0; i < 3; ++i)
        {
            f32 sum = 0.0f;
            for (int k = 0; k < 3; ++k) sum += b.m[3 * j + k] * a.m[3 * k + i];
            result.m[3 * j + i] = sum;
        }
    }
    return result;
}

vec3 operator*(const mat3& m, vec3 v)
{
    f32 in[3] = {v.x, v.y, v.z};
    f32 out[3];
    for (int i = 0; i < 3; ++i)
    {
        f32 sum = 0.0f;
        for (int j = 0; j < 3; ++j) sum += m.m[3 * i + j] * in[j];
        out[i] = sum;
    }
    return {out[0], out[1], out[2]};
}

mat3 operator+(const mat3& a, const mat3& b)
{
    mat3 result;
    for (int i = 0; i < 9; ++i) result.m[i] = a.m[i] + b.m[i];
    return result;
}

mat3 operator-(const mat3& a, const mat3& b)
{
    mat3 result;
    for (int i = 0; i < 9; ++i) result.m[i] = a.m[i] - b.m[i];
    return result;
}

mat4 RotationX(f32 angle)
{
    f32 c = Cos(angle);
    f32 s = Sin(angle);
    return MakeMat4(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
}

mat4 RotationY(f32 angle)
{
    f32 c = Cos(angle);
    f32 s = Sin(angle);
    return MakeMat4(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
}

f32 DegreesToRadians(f32 degrees) { return degrees * 0.017453292f; }

// The symmetric frustum with its rows stored one after the other; the
// pipeline reads it by columns (see matrix.h for what the view then is).
mat4 PerspectiveMatrix(const Camera& camera)
{
    f32 n = camera.Near;
    f32 f = camera.Far;
    f32 halfAngle = camera.FieldOfView / 2.0f;
    f32 t = (f32)((f64)n * tan((f64)halfAngle));
    f32 b = -t;
    f32 r = t * camera.AspectRatio;
    f32 l = -r;
    f32 twoN = 2.0f * n;
    f32 twoF = 2.0f * f;
    return MakeMat4(twoN / (r - l), 0, (r + l) / (r - l), 0,             //
                    0, twoN / (t - b), (t + b) / (t - b), 0,             //
                    0, 0, -((f + n) / (f - n)), -((twoF * n) / (f - n)), //
                    0, 0, -1, 0);
}

mat4 LookAtMatrix(const Camera& camera)
{
    vec4 F = Normalize(camera.Position - camera.LookAt);
    vec4 up = {0, 1, 0, 0};
    vec4 side = Cross(up, F);
    // Straight above or below the target the side vector vanishes; +x stays
    // the right axis there so that the view remains finite.
    vec4 R = (Length(side) == 0.0f) ? vec4{1, 0, 0, 0} : Normalize(side);
    vec4 U = Normalize(Cross(F, R));
    mat4 rotation = MakeMat4(R.x, U.x, F.x, 0, R.y, U.y, F.y, 0, R.z, U.z, F.z, 0, 0, 0, 0, 1);
    vec4 P = camera.Position;
    mat4 translation = MakeMat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -P.x, -P.y, -P.z, 1);
    return rotation * translation;
}
