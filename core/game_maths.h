#pragma once
// The real maths of the game: whole degrees into radians, sine, cosine and
// rounding to a pixel. One definition for every build, so every machine
// finds the same pixels.

namespace spaceduel {

double DegreesToRadians(int degrees);  // degrees * pi / 180
double Sin(double radians);
double Cos(double radians);

// Sin and Cos of DegreesToRadians(degrees), the very same numbers, from a
// table over the degrees ships and shots use.
double SinOfDegrees(int degrees);
double CosOfDegrees(int degrees);
int Round(double value);  // nearest, halves away from zero

}  // namespace spaceduel
