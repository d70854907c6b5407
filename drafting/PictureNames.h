#pragma once
// The picture files of the Pictos folder beside the executable: name (relative to Pictos/)
// and size in pixels. They are drawn by ziv_pictos_gen at build time.
//
// Every picture has a pure white background (255, 255, 255), which is also its bottom-left
// pixel: a window that draws a picture transparently masks that colour. Nothing inside a
// drawing is pure white, so masking never opens holes in it.

namespace ziv::pictos {

struct PictureFile {
    const char* name; // under Pictos/
    int width;
    int height;
};

// Maker shown by the logo, the about box and the printed file's footer.
inline constexpr const char* MakerName = "Atelier Brenvaux Électronique"; // UTF-8
inline constexpr const char* MakerWebAddress = "http://www.brenvaux.example.org";
inline constexpr const char* MakerWebText = "www.brenvaux.example.org";

// The four LEDs loaded at start by the main window.
inline constexpr PictureFile LedRouge{"LedRouge.bmp", 16, 16};
inline constexpr PictureFile LedVerte{"LedVerte.bmp", 16, 16};
inline constexpr PictureFile LedOrange{"LedOrange.bmp", 16, 16};
inline constexpr PictureFile LedRougeEteint{"LedRougeEteint.bmp", 16, 16};

// Equation types: "FormeEquations/Type<t>.bmp" for t = 0..22, 205 x 80 each, the rung in
// black on white, the type number in the free corner under the coil.
inline constexpr int TypePictureWidth = 205;
inline constexpr int TypePictureHeight = 80;
inline constexpr const char* TypePictureFolder = "FormeEquations";

// Front panels of the front panel dialog: two rows of keys meeting at Y = 70, key columns
// at the click areas' X limits (6 keys: 0 / 75 / 130; 8 keys: 65 / 110 / 160 / 208),
// keys numbered from the right in pairs, odd above even. The 8-key panel shows the six
// indicator LEDs T2 to T7 left of X = 65.
inline constexpr PictureFile Boitier6t{"Boitier6t.bmp", 190, 140};
inline constexpr PictureFile Boitier8t{"Boitier8t.bmp", 260, 140};

// Home screen.
inline constexpr PictureFile Bloc{"Bloc.bmp", 722, 457}; // picture of the block
inline constexpr PictureFile Logo{"Logo.bmp", 273, 81}; // maker's logo
inline constexpr PictureFile Developper{"Developper.bmp", 48, 48}; // mode buttons
inline constexpr PictureFile Tester{"Tester.bmp", 48, 48};
inline constexpr PictureFile Flasher{"Flasher.bmp", 48, 48};
inline constexpr PictureFile ConfigPort{"ConfigPort.bmp", 32, 32}; // serial settings
inline constexpr PictureFile Aide{"Aide.bmp", 32, 32}; // about box
inline constexpr PictureFile EtalonnageBat{"EtalonnageBat.bmp", 32, 32}; // battery calibration

// Toolbar glyphs of the developer and tester frames, and the flasher's print button.
inline constexpr PictureFile Fermer{"Fermer.bmp", 24, 24};
inline constexpr PictureFile AjoutEquation{"AjoutEquation.bmp", 24, 24};
inline constexpr PictureFile SuppEquation{"SuppEquation.bmp", 24, 24};
inline constexpr PictureFile InverseBit{"InverseBit.bmp", 24, 24};
inline constexpr PictureFile Imprimer{"Imprimer.bmp", 24, 24};
// Run button of the tester: up, disabled, pressed, down.
inline constexpr PictureFile RunHaut{"RunHaut.bmp", 24, 24};
inline constexpr PictureFile RunInactif{"RunInactif.bmp", 24, 24};
inline constexpr PictureFile RunAppui{"RunAppui.bmp", 24, 24};
inline constexpr PictureFile RunBas{"RunBas.bmp", 24, 24};

// Information window's "ABANDONNER" button and the about box's product picture.
inline constexpr PictureFile Abandonner{"Abandonner.bmp", 24, 24};
inline constexpr PictureFile Produit{"Produit.bmp", 159, 127};

// The tool's icon (desktop menu, window, program files), on a transparent background: PNG.
inline constexpr PictureFile Icone{"ParamZIV8O5.png", 128, 128};
inline constexpr PictureFile Icone48{"ParamZIV8O5-48.png", 48, 48};

// Low-level parameters dialog: the two signals, with their High and Low times.
inline constexpr PictureFile Signaux{"Signaux.bmp", 200, 50};

// Printed technical file, 8 pixels per millimetre of the page.
// Page 3: the connectors, each 180.2 x 125.1 mm, pins A1..A7 (A4 without contact) and
// B1..B7, with a label shelf at each printed pin text.
inline constexpr PictureFile ConnecteurJ2{"ConnecteurJ2.bmp", 1442, 1001}; // white
inline constexpr PictureFile ConnecteurJ3{"ConnecteurJ3.bmp", 1442, 1001}; // black
// Page 2: the front panels, 185.2 x 121.7 mm, with a label shelf at each printed name.
inline constexpr PictureFile FacadeImp6t{"FacadeImp6t.bmp", 1482, 974};
inline constexpr PictureFile FacadeImp8t{"FacadeImp8t.bmp", 1482, 974};

} // namespace ziv::pictos
