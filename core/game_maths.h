#pragma once
// The real maths of the game: whole degrees into radians, sine, cosine and
// rounding to a pixel. One definition for every build, so every machine
// finds the same pixels.

namespace spaceduel {

double DegreesToRadians(int degrees);  // degrees * pi / 180

// The sine and cosine of DegreesToRadians(degrees), correctly rounded, from
// the constant table of core/degree_table.h: no machine's maths library
// takes part. Degrees beyond the table are brought into it by whole turns.
double SinOfDegrees(int degrees);
double CosOfDegrees(int degrees);
int Round(double value);  // nearest, halves away from zero

}  // namespace spaceduel
