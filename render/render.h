// Immediate-mode drawing over fixed-function OpenGL 1.1: frame set-up for the
// 3-D pass and the 2-D overlay, lazily created textures and quads.
#pragma once

#include "foundation/matrix.h"
#include "platform/platform.h"

// Texture names come from this counter (1, 2, 3, ... in creation order);
// 0 means a texture that has not been created yet.
extern u32 NextTextureHandle;

void LoadModelViewMatrix(const mat4& matrix);
void LoadProjectionMatrix(const mat4& matrix);
void SetupFrame(f32 width, f32 height, const mat4& modelView, const mat4& projection);
void ClearFrame();
void Begin3DFrame(PlatformWindow window, Camera camera);
void Begin2DOverlay(PlatformWindow window);

// Texels are 0xAARRGGBB, first row at v = 0. The pointer need not be aligned.
void UploadTexture(u32 handle, s32 width, s32 height, const void* pixels);
u32 BindTexture(u32 handle, s32 width, s32 height, const void* pixels);
u32 DrawTexturedQuad(u32 handle, s32 width, s32 height, const void* pixels, f32 red, f32 green, f32 blue, f32 alpha,
                     f32 x0, f32 y0, f32 x1, f32 y1, f32 uMin, f32 vMin, f32 uMax, f32 vMax);
void DrawQuad2D(f32 x0, f32 y0, f32 x1, f32 y1, f32 uMin, f32 vMin, f32 uMax, f32 vMax);
void DrawQuad3D(f32 x0, f32 y0, f32 x1, f32 y1, f32 z, f32 uMin, f32 vMin, f32 uMax, f32 vMax);
