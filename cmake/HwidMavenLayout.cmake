# Script (cmake -P): writes org.hwid:hwid:<version> into a Maven repository
# laid out as a remote one serves it: the pom, the jar, its sources and its
# javadoc, each with .md5 and .sha1, and the artifact's maven-metadata.xml.
#
#   cmake -DSOURCE_DIR=<checkout> -DGENERATED_SOURCE_DIR=<generated java>
#         -DVERSION=<x.y.z> -DDESCRIPTION=<text>
#         -DJAR=<release jar> -DJAR_TOOL=<jar> -DJAVADOC=<javadoc>
#         -DREPOSITORY=<dir> -P HwidMavenLayout.cmake
# GENERATED_SOURCE_DIR holds the sources that a build generates (the record
# format's constants), in their package folders.
foreach(Required SOURCE_DIR GENERATED_SOURCE_DIR VERSION DESCRIPTION JAR JAR_TOOL JAVADOC REPOSITORY)
    if(NOT DEFINED ${Required})
        message(FATAL_ERROR "HwidMavenLayout: ${Required} is not set")
    endif()
endforeach()

set(Artifact ${REPOSITORY}/org/hwid/hwid)
set(Base ${Artifact}/${VERSION}/hwid-${VERSION})
set(Stage ${REPOSITORY}.d)
file(REMOVE_RECURSE ${Artifact} ${Stage})
file(MAKE_DIRECTORY ${Artifact}/${VERSION} ${Stage}/sources/META-INF ${Stage}/javadoc/META-INF)

configure_file(${SOURCE_DIR}/packaging/maven/pom.xml.in ${Base}.pom @ONLY)
file(COPY_FILE ${JAR} ${Base}.jar)

file(COPY ${SOURCE_DIR}/java/src/ ${GENERATED_SOURCE_DIR}/ DESTINATION ${Stage}/sources)
file(GLOB_RECURSE Sources ${Stage}/sources/*.java)
execute_process(COMMAND ${JAVADOC} -quiet -notimestamp --release 8 -d ${Stage}/javadoc ${Sources}
                COMMAND_ERROR_IS_FATAL ANY)
foreach(Kind sources javadoc)
    file(COPY_FILE ${SOURCE_DIR}/LICENSE ${Stage}/${Kind}/META-INF/LICENSE)
    execute_process(COMMAND ${JAR_TOOL} cf ${Base}-${Kind}.jar -C ${Stage}/${Kind} .
                    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(REMOVE_RECURSE ${Stage})

string(TIMESTAMP Updated "%Y%m%d%H%M%S" UTC)
file(WRITE ${Artifact}/maven-metadata.xml
"<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<metadata>
  <groupId>org.hwid</groupId>
  <artifactId>hwid</artifactId>
  <versioning>
    <latest>${VERSION}</latest>
    <release>${VERSION}</release>
    <versions>
      <version>${VERSION}</version>
    </versions>
    <lastUpdated>${Updated}</lastUpdated>
  </versioning>
</metadata>
")

# A checksum file holds the digest alone, as Maven Central serves it.
foreach(File ${Base}.pom ${Base}.jar ${Base}-sources.jar ${Base}-javadoc.jar ${Artifact}/maven-metadata.xml)
    foreach(Algorithm MD5 SHA1)
        file(${Algorithm} ${File} Digest)
        string(TOLOWER ${Algorithm} Extension)
        file(WRITE ${File}.${Extension} "${Digest}")
    endforeach()
endforeach()
