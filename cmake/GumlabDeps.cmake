# Every third-party library comes from a Debian package (scripts/install-deps.sh).
find_package(Threads REQUIRED)
# Debian's BulletConfig.cmake points at missing files; the module finder works.
find_package(Bullet MODULE REQUIRED)
find_package(SDL2 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
find_package(glm REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(spdlog REQUIRED)
find_package(fmt REQUIRED)
find_package(CLI11 REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

# libstb ships the implementations in libstb.so; never define STB_*_IMPLEMENTATION.
find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
find_library(STB_LIBRARY stb REQUIRED)
add_library(stb::stb UNKNOWN IMPORTED)
set_target_properties(stb::stb PROPERTIES IMPORTED_LOCATION ${STB_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${STB_INCLUDE_DIR})

add_library(bullet::bullet INTERFACE IMPORTED)
target_include_directories(bullet::bullet INTERFACE ${BULLET_INCLUDE_DIRS})
target_link_libraries(bullet::bullet INTERFACE ${BULLET_LIBRARIES})

find_package(tweeny QUIET)
if(NOT TARGET tweeny)
  find_path(TWEENY_INCLUDE_DIR tweeny.h PATH_SUFFIXES tweeny REQUIRED)
  add_library(tweeny INTERFACE IMPORTED)
  target_include_directories(tweeny INTERFACE ${TWEENY_INCLUDE_DIR})
endif()
