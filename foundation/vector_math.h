// Scalar, vector, rectangle and colour helpers: single-precision value types
// passed and returned by value. A colour is a vec4 read as (r, g, b, a) in
// (x, y, z, w).
#pragma once

#include "foundation/base.h"

#include <math.h>

struct vec2
{
    f32 x, y;
} LUM_PACKED;

struct vec3
{
    f32 x, y, z;
} LUM_PACKED;

struct vec4
{
    f32 x, y, z, w;
} LUM_PACKED;

struct rect
{
    vec2 min, max;
} LUM_PACKED;

//- Scalars

// Lower bound first. Both tests look at the value itself, so an upper
// overflow wins and a NaN passes through.
inline f32 Clamp(f32 min, f32 value, f32 max)
{
    f32 result = value;
    if (min > value) result = min;
    if (value > max) result = max;
    return result;
}

// Written this way so that t = 0 gives a and t = 1 gives b exactly.
inline f32 Lerp(f32 a, f32 b, f32 t)
{
    f32 oneMinusT = 1.0f - t;
    f32 left = a * oneMinusT;
    f32 right = b * t;
    return left + right;
}

inline f32 Min(f32 a, f32 b) { return (b > a) ? a : b; }
inline f32 Max(f32 a, f32 b) { return (a > b) ? a : b; }
inline f32 Abs(f32 x) { return (x < 0) ? x * -1.0f : x; }
inline f32 SquareRoot(f32 x) { return sqrtf(x); }

// Sines, cosines and tangents are taken in double precision from the
// single-precision argument and rounded back.
inline f32 Sin(f32 x) { return (f32)sin((f64)x); }
inline f32 Cos(f32 x) { return (f32)cos((f64)x); }
inline f32 Tan(f32 x) { return (f32)tan((f64)x); }

//- vec2

inline vec2 operator+(vec2 a, vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline vec2 operator-(vec2 a, vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline vec2 operator-(vec2 a) { return {-a.x, -a.y}; }
inline vec2 operator*(vec2 a, f32 s) { return {a.x * s, a.y * s}; }
inline vec2 operator*(vec2 a, vec2 b) { return {a.x * b.x, a.y * b.y}; }
inline vec2 operator/(vec2 a, f32 s) { return {a.x / s, a.y / s}; }
inline vec2 operator/(vec2 a, vec2 b) { return {a.x / b.x, a.y / b.y}; }
inline bool operator==(vec2 a, vec2 b) { return a.x == b.x && a.y == b.y; }

//- vec3

inline vec3 operator+(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec3 operator-(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec3 operator-(vec3 a) { return {-a.x, -a.y, -a.z}; }
inline vec3 operator*(vec3 a, f32 s) { return {a.x * s, a.y * s, a.z * s}; }
inline vec3 operator*(vec3 a, vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline vec3 operator/(vec3 a, f32 s) { return {a.x / s, a.y / s, a.z / s}; }
inline vec3 operator/(vec3 a, vec3 b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }
inline bool operator==(vec3 a, vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

//- vec4

inline vec4 operator+(vec4 a, vec4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline vec4 operator-(vec4 a, vec4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline vec4 operator-(vec4 a) { return {-a.x, -a.y, -a.z, -a.w}; }
inline vec4 operator*(vec4 a, f32 s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
inline vec4 operator*(vec4 a, vec4 b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
inline vec4 operator/(vec4 a, f32 s) { return {a.x / s, a.y / s, a.z / s, a.w / s}; }
inline vec4 operator/(vec4 a, vec4 b) { return {a.x / b.x, a.y / b.y, a.z / b.z, a.w / b.w}; }
inline bool operator==(vec4 a, vec4 b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// w counts like every other component.
inline f32 LengthSquared(vec4 v) { return v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w; }
inline f32 Length(vec4 v) { return SquareRoot(LengthSquared(v)); }
inline vec4 Normalize(vec4 v)
{
    f32 length = Length(v);
    return {v.x / length, v.y / length, v.z / length, v.w / length};
}
inline vec4 Cross(vec4 a, vec4 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
inline vec4 Lerp(vec4 a, vec4 b, f32 t)
{
    return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t), Lerp(a.w, b.w, t)};
}

//- Rectangles

// Edges and corners are inside; a NaN coordinate is outside.
inline bool PointIsInRect(vec2 point, vec2 min, vec2 max)
{
    return point.x >= min.x && point.x <= max.x && point.y >= min.y && point.y <= max.y;
}
inline rect RectFromCorners(f32 x0, f32 y0, f32 x1, f32 y1)
{
    return {{Min(x0, x1), Min(y0, y1)}, {Max(x0, x1), Max(y0, y1)}};
}
inline rect RectFromPositionAndSize(f32 x, f32 y, f32 width, f32 height) { return {{x, y}, {x + width, y + height}}; }
inline rect InsetRect(rect r, f32 d) { return {{r.min.x + d, r.min.y + d}, {r.max.x - d, r.max.y - d}}; }
inline rect IntersectRects(rect a, rect b)
{
    return {{Max(a.min.x, b.min.x), Max(a.min.y, b.min.y)}, {Min(a.max.x, b.max.x), Min(a.max.y, b.max.y)}};
}
inline void ClipRect(rect* r, rect b) { *r = IntersectRects(*r, b); }

//- Colours

// 0xAARRGGBB: in memory on a little-endian machine the bytes are b, g, r, a,
// the texel layout that the renderer uploads.
inline u32 PackColor(u8 r, u8 g, u8 b, u8 a) { return ((u32)a << 24) | ((u32)r << 16) | ((u32)g << 8) | (u32)b; }
