# What the drawing half of the engine links: GL ES 2 through platform_gl,
# FreeType for labels, pugixml for property lists, LodePNG for textures.
find_package(Freetype REQUIRED)
find_package(pugixml REQUIRED)
find_library(QD_LODEPNG_LIBRARY lodepng REQUIRED)
target_link_libraries(platform_engine PUBLIC platform_gl
                      PRIVATE Freetype::Freetype pugixml::pugixml ${QD_LODEPNG_LIBRARY})
