#pragma once

struct BITMAP;

// Transpose: the result is bmp->h wide and bmp->w high. Caller owns it.
BITMAP* transposed(BITMAP* bmp);
// Half turn: same size as bmp. Caller owns it.
BITMAP* half_turned(BITMAP* bmp);

// Copy only the visible (alpha != 0) pixels of sprite, written with alpha 255.
void draw_alpha_sprite(BITMAP* target, BITMAP* sprite, int x, int y);
void draw_alpha_sprite_h_flip(BITMAP* target, BITMAP* sprite, int x, int y);
void draw_alpha_sprite_v_flip(BITMAP* target, BITMAP* sprite, int x, int y);
