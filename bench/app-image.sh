#!/bin/sh
# Lays out an application image of a real application's shape, from what
# Debian ships, for the installer bench: a runtime made with jlink from
# Debian's JDK, the archives of Debian's Java packages, a large native
# graphics library and icons. Only sizes, file counts and how well the bytes
# compress matter: nothing in it runs, so the Linux files stand in for the
# Windows ones under Windows names.
# usage: app-image.sh OUTPUT_DIR
# Installs the packages it takes files from when any is missing (as root;
# otherwise it prints the apt-get line and fails). On failure it says what
# failed, exits 1 and may leave a partial OUTPUT_DIR, which the next run
# replaces.
set -u
out=${1:?usage: app-image.sh OUTPUT_DIR}
root=$(cd "$(dirname "$0")/.." && pwd)

jdk_package=openjdk-17-jdk-headless
jdk=/usr/lib/jvm/java-17-openjdk-amd64
# About 160 archives, 55 MB: libraries a desktop application of this kind
# bundles (XML, SVG and PDF, JSON, HTTP, crypto, logging, a web server),
# each package's own files only, never the links between them.
java_packages="libbatik-java libxmlgraphics-commons-java libjetty9-java libbcprov-java libbcpkix-java
  libbcutil-java libjackson2-core-java libjackson2-annotations-java libjackson2-databind-java
  libjackson2-dataformat-xml-java libstax2-api-java libcommons-compress-java libcommons-codec-java
  libcommons-collections4-java libcommons-math3-java libcommons-text-java libcommons-lang3-java
  libcommons-io-java libcommons-logging-java libpdfbox2-java libfontbox2-java libjna-java
  libjna-platform-java libslf4j-java liblog4j2-java libhttpclient-java libhttpcore-java
  libhttpclient5-java libhttpcore5-java libxerces2-java libjaxp1.3-java libxml-commons-external-java
  libguava-java libgoogle-gson-java libxz-java libguice-java libmaven3-core-java libmaven-resolver-java"
# Mesa's software renderer, about 25 MB: a native graphics library of the
# size such an application ships beside its runtime.
native_package=libgl1-mesa-dri
native_library=/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so
icon_package=adwaita-icon-theme
icon_folder=/usr/share/icons/Adwaita/96x96/devices
# The modules a desktop application's runtime holds (no locale data).
modules=java.base,java.desktop,java.logging,java.naming,java.net.http,java.prefs,java.sql,java.xml
modules=$modules,java.management,java.scripting,java.compiler,jdk.unsupported,jdk.crypto.ec
modules=$modules,jdk.zipfs,jdk.jfr,jdk.accessibility

# shellcheck disable=SC2086
sh "$root/tools/ensure-packages.sh" $jdk_package $java_packages $native_package $icon_package || exit 1

rm -rf "$out" && mkdir -p "$out/lib" "$out/resources/icons" || exit 1

# jlink writes the runtime folder itself and refuses one that exists. On
# Linux it links the modules' legal notices to one another; a Windows
# runtime holds them as files, so the copy resolves the links.
"$jdk/bin/jlink" --add-modules "$modules" --strip-debug --no-man-pages --no-header-files \
  --strip-native-commands --output "$out/runtime.jlink" || { echo "app-image: jlink failed" >&2; exit 1; }
cp -RL "$out/runtime.jlink" "$out/runtime" && rm -rf "$out/runtime.jlink" || exit 1
# The installer wants the runtime's program; Debian's java is its stand-in.
mkdir -p "$out/runtime/bin" && cp "$jdk/bin/java" "$out/runtime/bin/javaw.exe" || exit 1

# Each archive by its file name; two packages never ship one name twice
# here, and a duplicate would only be copied over itself.
for package in $java_packages; do
  dpkg-query -L "$package" | grep '\.jar$' | while read -r jar; do
    if [ -f "$jar" ] && [ ! -L "$jar" ]; then cp "$jar" "$out/lib/" || exit 1; fi
  done || { echo "app-image: cannot copy the archives of $package" >&2; exit 1; }
done

cp "$native_library" "$out/velmarrow-graphics.dll" || exit 1
cp "$icon_folder"/*.png "$out/resources/icons/" || exit 1
