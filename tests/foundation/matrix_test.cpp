// Matrix products by their index formulas, the rotations, and the camera's
// projection and view matrices, checked against exact values.
#include "foundation/matrix.h"

#include <gtest/gtest.h>

namespace
{

// Pins down how stored elements become a product, a rotation or a camera transform. The operator m
// * v takes slots 4i to 4i + 3 as row i, TransformAsLoaded takes them as column i, and the tests
// keep these two readings apart. The comparison helpers demand equality slot by slot, and a
// mismatch does not stop them, so one run reports each wrong element. The constant A and the
// default camera are inputs shared by several tests.
void ExpectMatrix(const mat4& actual, const f32 (&expected)[16])
{
    for (int i = 0; i < 16; ++i) EXPECT_EQ(actual.m[i], expected[i]) << "element " << i;
}

void ExpectVector(vec4 actual, vec4 expected)
{
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
    EXPECT_EQ(actual.w, expected.w);
}

Camera DefaultCamera()
{
    Camera camera = {};
    camera.FieldOfView = DegreesToRadians(45);
    // The casts come before the division, since 1080 / 768 in integers would give 1. The quotient
    // 1.40625 is exact in a float.
    camera.AspectRatio = (f32)1080 / (f32)768;
    camera.Near = 1;
    camera.Far = 100;
    // With w = 1 in both points, Position - LookAt has w = 0, so the fourth component adds nothing
    // to its length.
    camera.Position = {0, 5, 250, 1};
    camera.LookAt = {0, 0, 0, 1};
    return camera;
}

const mat4 A = MakeMat4(1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5, 6, 7);

TEST(Mat4, ProductsFollowTheIndexFormulas)
{
    const mat4 B = MakeMat4(9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 9, 8, 7, 6, 5, 4);
    // Slot 0 of B * A is 1*9 + 2*5 + 3*1 + 4*7 = 50: the first four elements of A against every
    // fourth element of B. Swapping the operands would give 136 there.
    ExpectMatrix(B * A, {50, 40, 60, 50, 138, 112, 156, 130, 109, 94, 99, 84, 116, 94, 132, 110});
    ExpectVector(A * vec4{1, 2, 3, 4}, {30, 70, 29, 60});
    // m * v reads the translation slots as the last row.
    ExpectVector(MakeMat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1) * vec4{1, 1, 1, 1}, {1, 1, 1, 19});
}

TEST(Mat4, TheColumnReadingIsThePipelinesAndTheRowReadingItsTranspose)
{
    // A's rows in the row reading are its columns in the column reading.
    const mat4 transposed = MakeMat4(1, 5, 9, 4, 2, 6, 1, 5, 3, 7, 2, 6, 4, 8, 3, 7);
    const mat4 translation = MakeMat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1);
    const mat4 B = MakeMat4(9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 9, 8, 7, 6, 5, 4);
    const vec4 v = {1, 2, 3, 4};
    struct Case
    {
        const char* What;
        vec4 Actual;
        vec4 Expected;
    };
    // Small whole numbers keep the sums exact, so equality may be demanded. In the last case A
    // gives {54, 37, 47, 57}, from which B gives x = 9*54 + 5*37 + 1*47 + 7*57 = 1117, the same as
    // B * A in one step.
    const Case cases[] = {
        {"column reading", TransformAsLoaded(A, v), {54, 37, 47, 57}},
        {"of the transpose, the row reading", TransformAsLoaded(transposed, v), A * v},
        {"translation slots move the point", TransformAsLoaded(translation, {1, 1, 1, 1}), {6, 7, 8, 1}},
        {"a product is applied right to left", TransformAsLoaded(B * A, v),
         TransformAsLoaded(B, TransformAsLoaded(A, v))},
    };
    for (const Case& c : cases)
    {
        // Failures are raised inside ExpectVector, whose own lines would not tell which case was
        // running.
        SCOPED_TRACE(c.What);
        ExpectVector(c.Actual, c.Expected);
    }
}

TEST(Mat4, SumAndDifferenceWorkElementByElement)
{
    mat4 twice = A + A;
    mat4 zero = A - A;
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(twice.m[i], 2 * A.m[i]);
        EXPECT_EQ(zero.m[i], 0.0f);
    }
}

TEST(Mat3, ProductsFollowTheIndexFormulas)
{
    const mat3 a = {{1, 2, 3, 4, 5, 6, 7, 8, 9}};
    const mat3 b = {{9, 8, 7, 6, 5, 4, 3, 2, 1}};
    mat3 ba = b * a; // r[3j + i] = sum over k of a[3j + k] * b[3k + i]
    const f32 expected[9] = {30, 24, 18, 84, 69, 54, 138, 114, 90};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(ba.m[i], expected[i]) << i;
    vec3 v = a * vec3{1, 0, -1};
    // The extra parentheses keep the commas within the braces from splitting the macro's argument.
    EXPECT_TRUE((v == vec3{-2, -2, -2}));
}

TEST(Rotation, ZeroIsTheIdentityAndMTimesVTurnsBackwards)
{
    const f32 identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // A sine term of -0 would still pass, because EXPECT_EQ takes -0 and 0 as equal.
    ExpectMatrix(RotationX(0), identity);
    ExpectMatrix(RotationY(0), identity);

    const f32 angle = 0.7f;
    // The functions run in f64 and the result is narrowed once. An f32 sine or cosine could differ
    // in the last bit and fail the exact comparison.
    const f32 c = (f32)cos((f64)angle);
    const f32 s = (f32)sin((f64)angle);
    // +y turns towards -z here, while a right-handed turn by a positive angle goes towards +z. The
    // column reading of the same slots gives the right-handed turn.
    ExpectVector(RotationX(angle) * vec4{0, 1, 0, 1}, {0, c, -s, 1});
    ExpectVector(RotationY(angle) * vec4{0, 0, 1, 1}, {-s, 0, c, 1});
}

TEST(Camera, DefaultPerspective)
{
    EXPECT_EQ(DegreesToRadians(45), 0.78539819f);
    f32 expected[16] = {};
    // Slot 5 is 1 / tan(22.5 degrees) = 2.4142, and slot 0 is that divided by the aspect ratio
    // 1.40625. Slots 10 and 11 are -(100 + 1) / (100 - 1) and -2 * 100 * 1 / (100 - 1).
    expected[0] = 1.7167741f;
    expected[5] = 2.4142134f;
    expected[10] = -1.0202020f;
    expected[11] = -2.0202019f;
    expected[14] = -1;
    ExpectMatrix(PerspectiveMatrix(DefaultCamera()), expected);
}

TEST(Camera, DefaultView)
{
    mat4 view = LookAtMatrix(DefaultCamera());
    // Columns of the rotation part: R, U, F.
    EXPECT_EQ(view.m[0], 1.0f);
    EXPECT_EQ(view.m[4], 0.0f);
    EXPECT_EQ(view.m[8], 0.0f);
    EXPECT_EQ(view.m[1], 0.0f);
    EXPECT_FLOAT_EQ(view.m[5], 0.9998001f);
    EXPECT_FLOAT_EQ(view.m[9], -0.019996f);
    // F points from the target back to the camera: {0, 5, 250} / 250.05 = {0, 0.019996, 0.9998}.
    EXPECT_EQ(view.m[2], 0.0f);
    EXPECT_FLOAT_EQ(view.m[6], 0.019996f);
    EXPECT_FLOAT_EQ(view.m[10], 0.9998001f);
    EXPECT_FLOAT_EQ(view.m[14], -250.05f);
    EXPECT_EQ(view.m[3], 0.0f);
    EXPECT_EQ(view.m[7], 0.0f);
    EXPECT_EQ(view.m[11], 0.0f);
    EXPECT_EQ(view.m[15], 1.0f);

    // The origin lands in the middle of the view at depth 0.503: the
    // pipeline multiplies column by column, i.e. sum over c of m[4c + r] * v[c].
    mat4 projection = PerspectiveMatrix(DefaultCamera());
    auto columnTimes = [](const mat4& m, const f32(&v)[4], f32(&out)[4]) {
        for (int r = 0; r < 4; ++r) out[r] = m.m[r] * v[0] + m.m[4 + r] * v[1] + m.m[8 + r] * v[2] + m.m[12 + r] * v[3];
    };
    f32 origin[4] = {0, 0, 0, 1};
    f32 eye[4];
    f32 clip[4];
    columnTimes(view, origin, eye);
    // Eye z is -250.05, so clip z = 1.0202 * 250.05 - 1 = 254.1 and clip w = 2.0202 * 250.05 =
    // 505.15, which gives 0.503. In this reading slot 14 offsets z and slot 11 feeds w.
    columnTimes(projection, eye, clip);
    EXPECT_NEAR(clip[0] / clip[3], 0.0f, 1e-6f);
    EXPECT_NEAR(clip[1] / clip[3], 0.0f, 1e-6f);
    EXPECT_NEAR(clip[2] / clip[3], 0.503f, 0.001f);
}

TEST(Camera, ViewStraightAboveOrBelowStaysFinite)
{
    const vec4 positions[] = {{0, 10, 0, 1}, {0, -10, 0, 1}, {3, 250, 7, 1}};
    for (vec4 position : positions)
    {
        Camera camera = DefaultCamera();
        camera.Position = position;
        // Sharing x and z with the camera makes the view direction exactly vertical. Its cross
        // product with a vertical up vector is zero, and normalizing that would put NaN into the
        // matrix.
        camera.LookAt = {position.x, 0, position.z, 1};
        mat4 view = LookAtMatrix(camera);
        for (int i = 0; i < 16; ++i) EXPECT_TRUE(isfinite(view.m[i])) << position.y << " element " << i;
        // +x stays the right axis; the up axis lies along -z or +z.
        EXPECT_EQ(view.m[0], 1.0f);
        EXPECT_EQ(view.m[4], 0.0f);
        EXPECT_EQ(view.m[8], 0.0f);
        EXPECT_EQ(fabsf(view.m[9]), 1.0f);
    }
}

} // namespace
