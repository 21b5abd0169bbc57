#pragma once
// The real maths of the game: whole degrees into radians, sine, cosine and
// rounding to a pixel. One definition for every build, so every machine
// finds the same pixels.

namespace spaceduel {

double DegreesToRadians(int degrees);  // degrees * pi / 180
double Sin(double radians);
double Cos(double radians);
int Round(double value);  // nearest, halves away from zero

}  // namespace spaceduel
