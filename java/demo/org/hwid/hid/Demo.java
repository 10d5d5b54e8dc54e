package org.hwid.hid;

import java.nio.charset.StandardCharsets;

/** Prints this machine's identity as returned by {@link HidUtil#getCryptedHid()}. */
public final class Demo {
    private Demo() {
    }

    public static void main(String[] args) {
        byte[] identity = HidUtil.getCryptedHid();
        System.out.println("JVM:      " + System.getProperty("java.vm.name") + ", "
                + System.getProperty("sun.arch.data.model") + "-bit, os.arch="
                + System.getProperty("os.arch"));
        System.out.println("Identity: " + new String(identity, StandardCharsets.US_ASCII));
        System.out.println("Length:   " + identity.length + " characters");
    }
}
