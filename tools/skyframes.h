#pragma once
// Conversions between the sky's frames, in degrees, through the clock's own routines (the ones it
// draws the catalogue and the star field with: ecliptic with the fixed obliquity, its galactic frame),
// so that what is stored lands where it was taken from.
namespace databuilder {

// Ecliptic longitude 0..360 and latitude of an equatorial position.
void eclipticOf(double raDeg, double decDeg, double& lonDeg, double& latDeg);
// Galactic longitude -180..180 and latitude of an equatorial position.
void galacticOf(double raDeg, double decDeg, double& lonDeg, double& latDeg);
// Right ascension 0..360 and declination of a galactic position.
void equatorialOfGalactic(double lonDeg, double latDeg, double& raDeg, double& decDeg);

}  // namespace databuilder
