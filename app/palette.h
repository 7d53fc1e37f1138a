#ifndef PALETTE_H
#define PALETTE_H

/// Installs the Fusion style and its palette with the orange highlight for the
/// whole application. Needs the application object; call before any widget exists.
void initialisePalette();

#endif // PALETTE_H
